// The DOS executable's main: the DOS side of the platform starts the program.
#include "control/program.h"
#include "platform/runtime.h"
#include "platform/startup.h"

extern "C" [[noreturn]] void dosStart() {
    platform::exitProgram(platform::startProgram(0, nullptr, runProgram));
}
