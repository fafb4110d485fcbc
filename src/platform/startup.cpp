#include "platform/startup.h"

#include "control/program.h"

namespace platform {

int startProgram(int argumentCount, char** arguments) {
    runProgram(argumentCount, arguments);
    return 0;
}

}  // namespace platform
