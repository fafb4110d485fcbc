// The emulated DOS: INT 21h services, handles, drives and their current directories,
// the disk transfer area, country, version, extended error and DOS's clock.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "pc/cpu.h"
#include "pc/dos/clock.h"
#include "pc/dos/dos_path.h"
#include "pc/drive.h"

namespace pc {

class Machine;
struct DosState;

// The program's end when Ctrl-C reaches DOS's own INT 23h handler: what a POSIX shell
// reports for a program interrupted by the keyboard (128 + SIGINT).
constexpr int kCtrlCExitCode = 130;

// DOS's own memory in segment map::kDosData: a PSP stand-in whose second half is the
// default disk transfer area, then room for the program's arguments.
constexpr FarAddress kDefaultDta{0x0080, map::kDosData};
constexpr FarAddress kArgumentArea{0x0100, map::kDosData};
constexpr uint16_t kArgumentAreaSize = 0x7800;  // up to the program's data segment

class Dos {
  public:
    explicit Dos(Machine& machine);
    ~Dos();
    // Points INT 21h and INT 23h at this DOS and mounts the host-directory drives.
    void install();

    // Gives drive `letter` ('A'..'Z') to `drive` (host directories at boot; the optical
    // driver mounts its own drives when it installs). Its current directory is the root.
    void mountDrive(char letter, std::unique_ptr<Drive> drive);
    Drive* drive(char letter);
    // The program waits for its user: every drive is told (see Drive::idle).
    void idle();

    // DOS's clock: what AH=2Ah/2Ch report and what files written through DOS are
    // stamped with. The host's by default, a fixed time by configuration.
    DateTime now() const;
    void setClock(ClockSource source);

    // The program's own file as a DOS path on the program's drive ("" when it has no
    // DOS name).
    const std::string& programPath() const;

    // Closes every handle (the program's end): files are stamped and written copies
    // replace their originals.
    void closeAllHandles();

    // For the services.
    Machine& machine() { return machine_; }
    DosState& state() { return *state_; }
    // Cleans the ASCIIZ text at `text` against the current drive and directories.
    DosResult<CleanPath> cleanPath(FarAddress text, PathUse use);
    void recordError(DosError error);

  private:
    void dispatch(Cpu& cpu);
    void mountProgramDrive();

    Machine& machine_;
    std::array<std::unique_ptr<Drive>, 26> drives_;
    std::unique_ptr<DosState> state_;
};

}  // namespace pc
