// voltool put: a host file as the new newest version of a volume file.
#include <cstdint>

#include "tools/voltool/commands/commands.h"
#include "tools/voltool/host/host_file_copy.h"

namespace voltool {

namespace {

int putCommand(const Invocation& line) {
    const auto& words = line.operands;
    return putHostFile(words[0], words[1], words[2], false, UINT64_MAX);
}

constexpr OptionSpec kOptions[] = {kWaitOption};

}  // namespace

const Command kPutCommand{"put",
                          "IMAGE HOSTFILE \\DIR\\NAME.EXT",
                          "add the host file as a new version",
                          {kOptions, 3, 3},
                          putCommand};

}  // namespace voltool
