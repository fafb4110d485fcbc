// The note about a command line that is not a complete command, on standard error.
#include "control/command_usage.h"

#include "control/command_line.h"
#include "platform/runtime.h"

void reportUnclearCommand(int argumentCount, char** arguments, int usage) {
    const int unclear = unclearArgument();
    if (unclear < argumentCount && arguments[unclear]) {
        platform::printErr("util7d40: \"%s\" is not understood.\n", arguments[unclear]);
    } else {
        platform::printErr("util7d40: a word is missing after \"%s\".\n",
                           arguments[argumentCount - 1]);
    }
    if (!usage) return;
    platform::printErr(
        "Usage: util7d40 OPINIT d: [/V label] | PROMOTE source target [/DATE] [/NOSHR]"
        " | VLIST [path] [/P] [/NOCOUNT] | ERADICATE path [/ALL]\n");
}
