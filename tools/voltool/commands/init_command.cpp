// voltool init: initialises a blank volume, with or without a label.
#include <string>

#include "tools/voltool/commands/commands.h"
#include "tools/voltool/dos_clock.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/locale_text.h"
#include "tools/voltool/session.h"

namespace voltool {

// The label is converted before the image is opened, so one that code page 437 cannot hold ends in
// kUsage without the volume being touched. The rules for labels themselves are checked later, by
// initialise.
int initialiseImage(const std::string& image, const std::string& given) {
    // The label is stored in code page 437, as DOS stores names and labels.
    std::string label, why;
    if (!localeToCp437(given, label, why)) {
        complain(image + ": invalid label " + why);
        return kUsage;
    }
    int code;
    auto vol = openVolume(image, true, code);
    // With no volume, the exit code is the one openVolume left in code.
    if (!vol) return code;
    DosStamp stamp = nowStamp();
    volume::Status e = vol->initialise(label, stamp.time, stamp.date);
    if (e == volume::Code::AccessDenied) {
        complain(image + ": the volume holds files or directories; initialising it is refused");
        return kRefused;
    }
    // A label that converts can still break the volume's rules; that too is the caller's mistake,
    // so it gives kUsage and not the general refusal below.
    if (e == volume::Code::InvalidName) {
        complain(image + ": invalid label \"" + given + "\" (at most 11 characters, no '.')");
        return kUsage;
    }
    return e.ok() ? kOk : refuse(image, "initialise", e);
}

namespace {

int initCommand(const Invocation& line) {
    const std::string& image = line.operands[0];
    // An omitted LABEL is passed as an empty string, the same as an explicit "".
    return initialiseImage(image, line.operands.size() > 1 ? line.operands[1] : std::string());
}

constexpr OptionSpec kOptions[] = {kWaitOption};

}  // namespace

const Command kInitCommand{
    "init", "IMAGE [LABEL]", "initialise a blank volume", {kOptions, 1, 2}, initCommand};

}  // namespace voltool
