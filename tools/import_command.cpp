#include "tools/commands.h"
namespace voltool {
int importCommand(const Args&) {
    return 2;
}
}  // namespace voltool
