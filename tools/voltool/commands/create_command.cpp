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

namespace {

int createCommand(const Invocation& line) {
    uint64_t capacity = 0;
    if (auto size = line.value("capacity"); size && !common::parseSize(*size, capacity)) {
        complain("create: --capacity takes a size such as 650M, 1G or a count of bytes, not '" +
                 *size + "'");
        return kUsage;
    }
    std::optional<std::string> label = line.value("label");
    if (!label && line.has("init")) label = std::string();
    const std::string& image = line.operands[0];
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
    int code = initialiseImage(image, *label);
    // A create that fails leaves nothing behind, so the same command can simply be
    // run again once corrected.
    if (code != kOk) ::unlink(image.c_str());
    return code;
}

constexpr OptionSpec kOptions[] = {
    {"capacity", 0, "SIZE", "650M, 1G or a count of bytes (600 MiB when omitted)"},
    {"label", 0, "LABEL", "initialise the volume with this label (up to 11 characters)"},
    {"init", 0, nullptr, "initialise the volume without a label"},
    kWaitOption,
};

}  // namespace

const Command kCreateCommand{"create",
                             "IMAGE",
                             "make a new blank image, never over a file",
                             {kOptions, 1, 1},
                             createCommand};

}  // namespace voltool
