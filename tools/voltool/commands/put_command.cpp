// voltool put: a host file, or standard input, as the new newest version of a volume
// file; the same bytes as the newest version add none unless forced.
#include <cstdint>

#include "tools/voltool/commands/commands.h"
#include "tools/voltool/host/host_file_copy.h"

namespace voltool {

namespace {

int putCommand(const Invocation& line) {
    const auto& words = line.operands;
    PutRequest request;
    request.force = line.has("force");
    request.quiet = line.has("quiet");
    return putHostFile(words[0], words[1], words[2], request);
}

constexpr OptionSpec kOptions[] = {
    {"force", 0, nullptr, "add a version even of the same bytes as the newest"},
    kQuietOption,
    kWaitOption,
};

}  // namespace

const Command kPutCommand{
    "put",
    "IMAGE HOSTFILE \\DIR\\NAME.EXT",
    "add the host file (- : standard input) as a new version, unless the newest holds its bytes",
    {kOptions, 3, 3},
    putCommand};

}  // namespace voltool
