// voltool check: every record and byte of an image verified (--quick: what a mount verifies).
#include <iostream>
#include <string>

#include "tools/voltool/commands/commands.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/session.h"
#include "tools/voltool/watched_storage.h"
#include "volume/check.h"

namespace voltool {

namespace {

int checkCommand(const Invocation& line) {
    const std::string& image = line.operands[0];
    // --quick trusts the data payloads inside the chain, as a mount does; they are
    // verified when read.
    auto data = line.has("quick") ? volume::DataPayloads::Skip : volume::DataPayloads::Verify;
    int exitCode = kOk;
    auto storage = openImage(image, true, exitCode);
    if (!storage) return exitCode;
    Progress progress("checking", storage->size(), line.has("quiet"));
    WatchedStorage watched(*storage, progress);
    volume::CheckReport r = volume::checkImage(watched, data);
    progress.finish();
    std::string at = ": offset " + std::to_string(r.faultOffset) + ": ";
    switch (r.state) {
        case volume::ImageState::IoError:
            complain(image + ": read error" + at + r.faultReason);
            return kIoError;
        case volume::ImageState::NotImage:
            complain(image + ": not a volume image" + at + r.faultReason);
            return kCorrupt;
        case volume::ImageState::Corrupt: {
            complain(image + ": corrupt" + at + r.faultReason);
            // Every damaged record at its own offset, so what the damage touches is plain.
            for (const volume::Fault& f : r.faults)
                if (f.offset != r.faultOffset || f.reason != r.faultReason)
                    complain(image + ": also damaged: offset " + std::to_string(f.offset) + ": " +
                             f.reason);
            if (r.faultCount > r.faults.size())
                complain(image + ": and " + std::to_string(r.faultCount - r.faults.size()) +
                         " more damaged records");
            return kCorrupt;
        }
        case volume::ImageState::TornTail:
            complain(image + ": torn tail" + at + r.faultReason + " (" +
                     std::to_string(r.imageSize - r.faultOffset) +
                     " bytes of an unfinished write, cut at the next write)");
            return kTornTail;
        case volume::ImageState::Clean:
            break;
    }
    if (r.erasureUnfinished) {
        complain(image +
                 ": an interrupted erasure is not finished; any command that writes "
                 "to the image finishes it");
        return kUnfinished;
    }
    std::cout << image << ": ok: " << r.records << " records, " << r.imageSize << " of "
              << r.capacity << " bytes; "
              << (r.initialised ? "label \"" + r.label + "\"" : std::string("not initialised"))
              << "; " << r.directories << " directories, " << r.files << " files, " << r.versions
              << " versions (" << r.incomplete << " incomplete, " << r.shared << " shared), "
              << r.erased << " erased\n";
    return kOk;
}

constexpr OptionSpec kOptions[] = {
    {"quick", 0, nullptr, "check what a mount checks: the records, not the data they hold"},
    kQuietOption,
    kWaitOption,
};

}  // namespace

const Command kCheckCommand{"check",
                            "IMAGE",
                            "verify every record and every byte of the image",
                            {kOptions, 1, 1},
                            checkCommand};
}  // namespace voltool
