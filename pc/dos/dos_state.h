// Everything the emulated DOS keeps between calls.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "pc/dos/clock.h"
#include "pc/dos/country.h"
#include "pc/dos/extended_error.h"
#include "pc/dos/find.h"
#include "pc/dos/handle_table.h"
#include "pc/drive.h"

namespace pc {

struct DosState {
    HandleTable handles;
    SearchTable searches;
    std::array<DosPath, 26> currentDirectories;  // per drive letter, from the root
    char currentDrive = 'C';
    FarAddress dta{};
    ExtendedError lastError;
    uint8_t versionMajor = 3, versionMinor = 30;
    const Country* country = nullptr;
    bool clock24 = false;
    ClockSource clock;
    std::optional<uint8_t> pendingScanCode;  // the second half of an extended key
    std::string consoleLine;                 // typed on CON, not yet read by the program
    std::string programPath;
    bool outputRedirected = false;  // handle 1 is a file to the program, not CON
    bool inputRedirected = false;   // handle 0 likewise
    FarAddress caseMapRoutine{};
};

}  // namespace pc
