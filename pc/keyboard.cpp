#include "pc/keyboard.h"

#include <string_view>

#include "pc/bios/bios.h"
#include "pc/cpu.h"
#include "pc/dos/dos.h"
#include "pc/handlers.h"
#include "pc/machine.h"
#include "pc/terminal/screen_model.h"

namespace pc {

Keyboard::Keyboard(Machine& machine) : machine_(machine) {}

void Keyboard::ctrlBreak() {
    queue_.push_back(0x0000);
    breakSeen_ = true;
    uint32_t flag = linearOf({bda::kBreakFlag, map::kBiosData});
    memory().write8(flag, static_cast<uint8_t>(memory().read8(flag) | 0x80));
    Cpu cpu;
    interrupt(0x1B, cpu);
}

bool Keyboard::takeBreak() {
    bool seen = breakSeen_;
    breakSeen_ = false;
    return seen;
}

bool Keyboard::peek(uint16_t& key) {
    if (queue_.empty() && source_) source_(false);
    if (queue_.empty()) return false;
    key = queue_.front();
    return true;
}

std::vector<std::string> Keyboard::screenText() const {
    const Bios& bios = machine_.bios();
    const uint32_t bytes = uint32_t{bios.rows()} * terminal::kScreenColumns * 2;
    const uint8_t* cells = memory().at({0, bios.screenSegment()}, bytes);
    if (cells == nullptr) return {};
    return terminal::framedText({cells, bytes});
}

void Keyboard::writeDialogs(const std::vector<std::string>& dialogs) {
    for (const std::string& text : dialogs) {
        std::string line = text + '\n';
        machine_.consoleWrite(2, {reinterpret_cast<const uint8_t*>(line.data()), line.size()});
    }
}

uint16_t Keyboard::read() {
    // Without a terminal the dialogs were never seen, and a key already waiting (the
    // newline after `echo y`) would dismiss the next one at once: what each wait showed
    // goes to standard error, so a script's log holds it. Said once while it stands.
    if (logDialogs_) {
        std::vector<std::string> shown = screenText();
        if (shown != logged_) writeDialogs(shown);
        logged_ = std::move(shown);
    }
    // Nothing is under way while the program waits for its user: others may read an
    // optical image this run wrote meanwhile (an idle menu would lock them out).
    if (queue_.empty()) machine_.dos().idle();
    while (queue_.empty()) {
        if (!source_ || !source_(true)) {
            if (!queue_.empty()) break;
            // Input has ended: a clean end, never a hang. The terminal comes back first,
            // so the note stays readable. What the dialog on the screen said goes before
            // it, unless the log has it already.
            std::vector<std::string> asked = screenText();
            machine_.runExitActions();
            if (!logDialogs_) writeDialogs(asked);
            if (inputEndedExit_ != kInputEndedExit) exitProgram(inputEndedExit_);
            constexpr std::string_view note = "Input ended while a key was awaited.\n";
            machine_.consoleWrite(2, {reinterpret_cast<const uint8_t*>(note.data()), note.size()});
            exitProgram(kInputEndedExit);
        }
    }
    uint16_t k = queue_.front();
    queue_.pop_front();
    return k;
}

}  // namespace pc
