// voltool seal: one line that vouches for the image's chain as it stands (see seal.h).
#include <iostream>
#include <string>

#include "tools/voltool/commands/commands.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/seal/seal.h"
#include "tools/voltool/session.h"
#include "tools/voltool/watched_storage.h"
#include "volume/check.h"

namespace voltool {

namespace {

int sealCommand(const Invocation& line) {
    if (!sealAvailable("seal")) return kUsage;
    const std::string& image = line.operands[0];
    int code = kOk;
    auto storage = openImage(image, true, code);
    if (!storage) return code;
    // Only an intact chain is sealed: a seal of damage would vouch for it.
    Progress checking("checking", storage->size(), line.has("quiet"));
    // checkImage reads through this wrapper, which feeds the progress line, so the check itself
    // needs no knowledge of it.
    WatchedStorage checked(*storage, checking);
    volume::CheckReport check = volume::checkImage(checked);
    checking.finish();
    std::string at = ": offset " + std::to_string(check.faultOffset) + ": " + check.faultReason;
    // The seal covers the bytes from 0 up to `end`: the whole image when it is clean, only the
    // part before the fault when the tail is torn. An image of 1000 bytes torn at offset 900 is
    // sealed as 900 bytes.
    uint64_t end = check.imageSize;
    switch (check.state) {
        case volume::ImageState::IoError:
            complain(image + ": read error: offset " + std::to_string(check.faultOffset) + ": " +
                     readFailureWords(check));
            return kIoError;
        case volume::ImageState::NotImage:
            complain(image + ": not a volume image" + at);
            return kCorrupt;
        case volume::ImageState::Corrupt:
            complain(image + ": corrupt" + at + "; only an intact image is sealed (voltool " +
                     "check tells more)");
            return kCorrupt;
        case volume::ImageState::TornTail:
            complain(image + ": torn tail" + at + " (an unfinished write, cut at the next " +
                     "write; the seal ends before it)");
            end = check.faultOffset;
            break;
        case volume::ImageState::Clean:
            break;
    }
    // Asked after the switch because both states that get this far, Clean and TornTail, can come
    // with an unfinished erasure.
    if (check.erasureUnfinished) {
        // Finishing it zero-fills bytes the seal would cover.
        complain(image +
                 ": an interrupted erasure is not finished; any command that writes to the image "
                 "finishes it; seal after that");
        return kUnfinished;
    }
    ChainDigest digest;
    // The second pass has a progress of its own, sized by `end` and not by the image, since the
    // digest leaves a torn tail out.
    Progress sealing("sealing", end, line.has("quiet"));
    WatchedStorage watched(*storage, sealing);
    if (volume::Status s = digestChain(watched, end, digest); !s.ok()) {
        complain(image + ": read error: " + s.message());
        return kIoError;
    }
    sealing.finish();
    // The seal is the only thing this command itself writes to standard output, and only after
    // both passes succeed, so a script that captures the output gets a whole seal or none.
    std::cout << formatSeal({digest.records, end, digest.sha256}) << '\n';
    return kOk;
}

constexpr OptionSpec kOptions[] = {kQuietOption, kWaitOption};

}  // namespace

const Command kSealCommand{
    "seal", "IMAGE", "print a seal of the image as it stands", {kOptions, 1, 1}, sealCommand};
}  // namespace voltool
