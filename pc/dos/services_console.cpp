// Character input and output on the console.
#include "pc/dos/console.h"
#include "pc/dos/dos.h"
#include "pc/dos/memory_access.h"
#include "pc/dos/services.h"

namespace pc {

namespace {

// AH=01h: AL a character from the keyboard, echoed.
ServiceResult readWithEcho(Dos& dos, Cpu& cpu) {
    return ServiceResult{Cpu::hiLo(cpu.ah(), readConsoleCharacter(dos, true))};
}

// AH=08h: AL a character from the keyboard, not echoed.
ServiceResult readWithoutEcho(Dos& dos, Cpu& cpu) {
    return ServiceResult{Cpu::hiLo(cpu.ah(), readConsoleCharacter(dos, false))};
}

// AH=09h: the text at DS:DX up to its '$' to standard output.
ServiceResult printString(Dos& dos, Cpu& cpu) {
    std::string out;
    for (uint32_t i = 0;; ++i) {
        if (i > 0xFFFFu - cpu.dx) return failed(kOutsideMemory);
        const uint8_t* p = memory().at({static_cast<uint16_t>(cpu.dx + i), cpu.ds}, 1);
        if (!p) return failed(kOutsideMemory);
        if (*p == '$') break;
        out += static_cast<char>(*p);
    }
    writeConsole(dos, 1, {reinterpret_cast<const uint8_t*>(out.data()), out.size()});
    return ServiceResult{Cpu::hiLo(cpu.ah(), '$')};
}

}  // namespace

void addConsoleServices(ServiceTable& table) {
    table[0x01] = readWithEcho;
    table[0x08] = readWithoutEcho;
    table[0x09] = printString;
}

}  // namespace pc
