/*
 * Builds a command's usage line from its option table, leaving out the wait option, as in "share
 * [--now] IMAGE \SOURCE[n] \TARGET".
 */
#include "tools/voltool/commands/commands.h"

namespace voltool {

std::string synopsis(const Command& command) {
    std::string out = command.name;
    for (const OptionSpec& o : command.line.options) {
        if (std::string_view(o.name) == "wait") continue;  // told once, for every command
        out += std::string(" [--") + o.name + (o.value ? std::string(" ") + o.value : "") + "]";
    }
    if (*command.operands) out += std::string(" ") + command.operands;
    return out;
}

}  // namespace voltool
