// The executable: boots the emulated PC from its configuration, connects it to the
// user's terminal and runs the program.
#include <cstdio>
#include <string>

#include "control/program.h"
#include "host_options.h"
#include "pc/machine.h"
#include "pc/terminal/terminal.h"
#include "platform/startup.h"
#include "system_copy.h"

int main(int argc, char** argv) {
    if (answerHostOption(argc, argv)) return 0;
    noteSystemTranslation(argc, argv);
    pc::MachineConfig config;
    std::string error;
    if (!pc::loadMachineConfig(config, error)) {
        std::fprintf(stderr, "util7d40: machine configuration: %s\n", error.c_str());
        return 255;
    }
    pc::terminal::adaptConfig(config);
    pc::Machine& machine = pc::bootMachine(config);
    pc::terminal::attachTerminal(machine);
    pc::exitProgram(platform::startProgram(argc, argv, runProgram));
}
