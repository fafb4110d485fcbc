// The emulated DOS: INT 21h services, handles, drives and their current directories.
#pragma once

#include <array>
#include <memory>

#include "pc/drive.h"

namespace pc {

class Machine;

class Dos {
public:
    explicit Dos(Machine& machine);
    ~Dos();
    // Points the machine's vectors and data at this part of the PC.
    void install();

    // Gives drive `letter` ('A'..'Z') to `drive` (host directories at boot; the optical
    // driver mounts its own drives when it installs).
    void mountDrive(char letter, std::unique_ptr<Drive> drive);
    Drive* drive(char letter);

private:
    Machine& machine_;
    std::array<std::unique_ptr<Drive>, 26> drives_;
};

}  // namespace pc
