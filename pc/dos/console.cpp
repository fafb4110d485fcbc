#include "pc/dos/console.h"

#include <algorithm>

#include "pc/dos/dos.h"
#include "pc/dos/dos_state.h"
#include "pc/handlers.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace pc {

namespace {

constexpr uint8_t kCtrlC = 0x03, kBackspace = 0x08, kEnter = 0x0D;
constexpr size_t kLineLimit = 127;  // DOS's line buffer holds 128 with the CR

void echo(Dos& dos, std::string_view text) {
    writeConsole(dos, 1, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void breakRequested(Dos& dos) {
    echo(dos, "^C\r\n");
    Cpu cpu;
    interrupt(0x23, cpu);  // DOS's own handler ends the program; a program's may return
}

// The character of the next key; extended keys (character 00h or E0h with a scan code)
// as 0, their scan code kept for the next call.
uint8_t nextCharacter(Dos& dos) {
    DosState& s = dos.state();
    if (s.pendingScanCode) {
        uint8_t scan = *s.pendingScanCode;
        s.pendingScanCode.reset();
        return scan;
    }
    uint16_t key = dos.machine().keyboard().read();
    auto character = static_cast<uint8_t>(key);
    auto scan = static_cast<uint8_t>(key >> 8);
    if (character == 0 || (character == 0xE0 && scan != 0)) {
        s.pendingScanCode = scan;
        return 0;
    }
    return character;
}

}  // namespace

void writeConsole(Dos& dos, int handle, std::span<const uint8_t> bytes) {
    dos.machine().consoleWrite(handle == 2 ? 2 : 1, bytes);
}

uint8_t readConsoleCharacter(Dos& dos, bool withEcho) {
    while (true) {
        bool extendedHalf = dos.state().pendingScanCode.has_value();
        uint8_t c = nextCharacter(dos);
        if (c == kCtrlC && !extendedHalf) {
            breakRequested(dos);
            continue;
        }
        if (withEcho && c != 0 && !extendedHalf)
            echo(dos, std::string_view(reinterpret_cast<char*>(&c), 1));
        return c;
    }
}

uint32_t readConsoleLine(Dos& dos, std::span<uint8_t> into) {
    std::string& line = dos.state().consoleLine;
    if (line.empty()) {
        std::string typed;
        while (true) {
            uint8_t c = nextCharacter(dos);
            if (c == 0) {
                nextCharacter(dos);  // extended keys do not edit this line
                continue;
            }
            if (c == kCtrlC) {
                breakRequested(dos);
                typed.clear();
                continue;
            }
            if (c == kEnter) {
                echo(dos, "\r\n");
                line = typed + "\r\n";
                break;
            }
            if (c == kBackspace) {
                if (!typed.empty()) {
                    typed.pop_back();
                    echo(dos, "\b \b");
                }
                continue;
            }
            if (typed.size() >= kLineLimit) continue;  // full: DOS beeps and drops it
            typed += static_cast<char>(c);
            echo(dos, std::string_view(reinterpret_cast<char*>(&c), 1));
        }
    }
    size_t n = std::min(into.size(), line.size());
    std::copy_n(line.begin(), n, into.begin());
    line.erase(0, n);
    return static_cast<uint32_t>(n);
}

}  // namespace pc
