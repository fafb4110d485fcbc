// Kept apart from the parser so that a test program can link its own table instead.
#include "control/command_line.h"
#include "optical/commands.h"

namespace {
void listFromCommandLine() {
    listVersions(0);
}
}  // namespace

const CommandOperation commandOperations[kCommandCount] = {
    initializeVolume,
    promoteFile,
    listFromCommandLine,
    eradicateFile,
};
