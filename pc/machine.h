// The emulated PC as one object: its memory, vector table, BIOS, DOS, drives, the
// resident optical driver and the user's terminal. One machine exists at a time;
// bootMachine replaces it (tests boot a fresh one per case).
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pc/handlers.h"
#include "pc/machine_config.h"
#include "pc/memory.h"

namespace pc {

class Arena;
class Dos;
class Bios;
class Keyboard;
class OpticalDriver;

// Thrown by exitProgram when the configuration asks for it (tests).
struct ProgramExit {
    int code;
};

class Machine {
  public:
    explicit Machine(const MachineConfig& config);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const MachineConfig& config() const { return config_; }
    Memory& memory() { return pc::memory(); }
    Handlers& handlers() { return handlers_; }
    Arena& arena() { return *arena_; }
    Dos& dos() { return *dos_; }
    Bios& bios() { return *bios_; }
    Keyboard& keyboard() { return *keyboard_; }
    OpticalDriver& optical() { return *optical_; }

    // Standard output (handle 1) and error (handle 2) of the console. By default they
    // reach the host's; a full-screen terminal or a test capture replaces the sink.
    using ConsoleSink = std::function<void(int handle, std::span<const uint8_t> bytes)>;
    void setConsoleSink(ConsoleSink sink) { consoleSink_ = std::move(sink); }
    void consoleWrite(int handle, std::span<const uint8_t> bytes) { consoleSink_(handle, bytes); }
    // What reached handles 1 and 2 when the configuration captures output.
    std::string capturedOut, capturedErr;

    // Run at the end of the program, newest first (terminal restore, file replacement).
    void atExit(std::function<void()> f) { exitActions_.push_back(std::move(f)); }
    void runExitActions();

  private:
    friend Machine& bootMachine(const MachineConfig& config);
    MachineConfig config_;
    Handlers handlers_;
    std::unique_ptr<Arena> arena_;
    std::unique_ptr<Dos> dos_;
    std::unique_ptr<Bios> bios_;
    std::unique_ptr<Keyboard> keyboard_;
    std::unique_ptr<OpticalDriver> optical_;
    ConsoleSink consoleSink_;
    std::vector<std::function<void()>> exitActions_;
};

Machine& machine();
bool machineBooted();
// Counts the boots: what belongs to one machine is told apart by it, since a new machine
// may be built at the address of the last.
uint64_t bootCount();
// Clears memory and builds a new machine from `config`.
Machine& bootMachine(const MachineConfig& config);
// Runs the exit actions and takes the machine away (its drives let go of their images
// and host directories); none is booted until the next bootMachine.
void shutDownMachine();

// The end of the program: exit actions, then the process ends with `code` (or
// ProgramExit is thrown when the configuration says so).
[[noreturn]] void exitProgram(int code);

}  // namespace pc
