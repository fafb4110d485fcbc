#pragma once

namespace pc {

class Machine;

class Bios {
public:
    explicit Bios(Machine& machine) : machine_(machine) {}
    // Points the machine's vectors and data at this part of the PC.
    void install();

private:
    Machine& machine_;
};

}  // namespace pc
