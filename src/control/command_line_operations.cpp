// Kept apart from the parser so that a test program can link its own table instead.
#include "control/command_line.h"
#include "optical/eradicate.h"
#include "optical/promote_file.h"
#include "optical/version_listing.h"
#include "optical/volume_initialisation.h"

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
