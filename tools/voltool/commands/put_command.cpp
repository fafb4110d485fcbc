// voltool put: a host file as the new newest version of a volume file.
#include <cstdint>

#include "tools/voltool/commands/commands.h"
#include "tools/voltool/host/host_file_copy.h"

namespace voltool {

int putCommand(const Args& args) {
    return putHostFile(args, false, UINT64_MAX);
}

}  // namespace voltool
