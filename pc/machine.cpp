#include "pc/machine.h"

#include <unistd.h>

#include <cstdlib>

#include "pc/arena.h"
#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_state.h"
#include "pc/keyboard.h"
#include "pc/optical/optical_driver.h"

namespace pc {

namespace {
std::unique_ptr<Machine>& current() {
    static std::unique_ptr<Machine> m;
    return m;
}
uint64_t boots = 0;

void writeAll(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;  // a closed pipe loses output, never the program
        done += static_cast<size_t>(n);
    }
}
}  // namespace

Machine::Machine(const MachineConfig& config) : config_(config) {
    pc::memory().clear();
    if (config_.captureOutput) {
        consoleSink_ = [this](int handle, std::span<const uint8_t> bytes) {
            (handle == 2 ? capturedErr : capturedOut).append(bytes.begin(), bytes.end());
        };
    } else {
        consoleSink_ = [](int handle, std::span<const uint8_t> bytes) {
            writeAll(handle == 2 ? 2 : 1, bytes);
        };
    }
}

Machine::~Machine() = default;

void Machine::runExitActions() {
    while (!exitActions_.empty()) {
        // The action leaves the list before it runs, so one that ends the program or adds another
        // action is not run twice.
        auto f = std::move(exitActions_.back());
        exitActions_.pop_back();
        f();
    }
}

Machine& machine() {
    return *current();
}
bool machineBooted() {
    return current() != nullptr;
}
uint64_t bootCount() {
    return boots;
}

void shutDownMachine() {
    if (current()) current()->runExitActions();
    current().reset();
}

Machine& bootMachine(const MachineConfig& config) {
    shutDownMachine();
    current() = std::make_unique<Machine>(config);
    ++boots;
    Machine& m = *current();
    m.arena_ = std::make_unique<Arena>(m);
    m.keyboard_ = std::make_unique<Keyboard>(m);
    m.bios_ = std::make_unique<Bios>(m);
    m.dos_ = std::make_unique<Dos>(m);
    m.optical_ = std::make_unique<OpticalDriver>(m);
    m.bios_->install();
    m.dos_->install();
    m.optical_->install();
    // No terminal on one side or the other: the user may never see a dialog, so each is
    // also written to standard error; not while standard error is the terminal that
    // the full screen covers. (DOS knows whether its output is redirected once installed.)
    const bool outputRedirected = m.dos_->state().outputRedirected;
    const bool errorOnScreen = !config.captureOutput && ::isatty(STDERR_FILENO);
    m.keyboard_->setLogDialogs((config.inputRedirected || outputRedirected) &&
                               (outputRedirected || !errorOnScreen));
    return m;
}

void exitProgram(int code) {
    bool throws = machineBooted() && machine().config().exitThrows;
    if (machineBooted()) machine().runExitActions();
    if (throws) throw ProgramExit{code};
    // _Exit skips the usual flushing of streams, so buffered output would be lost without this.
    std::fflush(stdout);
    std::_Exit(code & 0xFF);
}

}  // namespace pc
