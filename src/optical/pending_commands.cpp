// OPINIT, PROMOTE and ERADICATE are not built yet. Until they are, the command line
// says so plainly instead of pretending that something was done.
#include "optical/commands.h"
#include "platform/runtime.h"

namespace {
void notAvailable(const char* word) { platform::printErr("%s is not available yet.\n", word); }
}  // namespace

void initializeVolume() { notAvailable("OPINIT"); }
void eradicateFile() { notAvailable("ERADICATE"); }
