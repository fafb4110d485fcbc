// The resident optical file system driver of the emulated PC. As the machine setting
// `driver` says, it leaves nothing at 0040:00B0, poses as another optical driver, or
// installs itself: its stub and signature, the far-call entry that answers the drive
// query, and one DOS drive per optical drive letter, each backed by a volume image.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "pc/cpu.h"
#include "pc/machine_config.h"
#include "volume/volume.h"

namespace volume {
class Volume;
}

namespace pc {

class Machine;

class OpticalDriver {
  public:
    explicit OpticalDriver(Machine& machine) : machine_(machine) {}
    // Points the machine's vectors and data at this part of the PC.
    void install();

    // Why a drive of the driver is not ready ("" when it is, or is no drive of ours).
    std::string driveProblem(char letter) const;

    // The entry's answer to a far call (DH = FFh, DL = drive number: AL = 0 when the
    // drive is the driver's).
    void entry(Cpu& cpu) const;

  private:
    Machine& machine_;
    std::map<char, std::string> drives_;  // letter -> problem ("" when ready)
};

namespace optical {
// Opens the image of one optical drive, shared with other readers until its first write:
// a missing image file is a blank disc (a new, uninitialised volume) whose file is made
// by the first write; a damaged one is served read-only as far as it verifies; `note`
// says what the user should know of either, of an uninitialised volume, or of what the
// mount found and did (a torn tail to cut, an interrupted erasure). A volume that cannot
// be mounted gives null and `problem` says why. Another program's hold on the image is
// waited for as `wait` says.
std::unique_ptr<volume::Volume> mountImage(const OpticalDriveConfig& config, std::string& problem,
                                           std::string& note, volume::LockWait wait = {});
}  // namespace optical

}  // namespace pc
