// voltool create: a new blank image, never over an existing name; with --label or
// --init it is initialised as well.
#include <unistd.h>

#include <optional>
#include <string>

#include "common/sizes.h"
#include "tools/voltool/commands/commands.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/session.h"
#include "volume/volume.h"

namespace voltool {

int createCommand(const Args& args) {
    uint64_t capacity = 0;
    std::optional<std::string> label;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--capacity") {
            if (i + 1 == args.size() || !common::parseSize(args[i + 1], capacity)) {
                complain("create: --capacity takes a size such as 650M, 1G or a count of bytes");
                return kUsage;
            }
            ++i;
        } else if (args[i] == "--label" && i + 1 < args.size()) {
            label = args[++i];
        } else if (args[i] == "--init") {
            label = std::string();
        } else {
            complain("create: unexpected " + args[i]);
            return kUsage;
        }
    }
    const std::string& image = args[0];
    volume::Status e = volume::Volume::createBlank(image, capacity);
    if (e == volume::Code::AccessDenied) {
        complain(image + ": exists already; an image is never overwritten");
        return kRefused;
    }
    if (!e.ok()) {
        complain(image + ": cannot create: " + e.message());
        return kIoError;
    }
    if (!label) return kOk;
    int code = initCommand({image, *label});
    // A create that fails leaves nothing behind, so the same command can simply be
    // run again once corrected.
    if (code != kOk) ::unlink(image.c_str());
    return code;
}

}  // namespace voltool
