// voltool repair: cuts a torn tail or a damaged last record, only when asked.
#include <cerrno>
#include <iostream>

#include "tools/voltool/commands/commands.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/session.h"
#include "volume/repair.h"

namespace voltool {

namespace {

int repairCommand(const Invocation& line) {
    const std::string& image = line.operands[0];
    int exitCode = kOk;
    auto storage = openImage(image, false, exitCode);
    if (!storage) return exitCode;
    volume::RepairReport r = volume::repairImage(*storage);
    // An erasure a killed program left unfinished is finished as well, as any start
    // that may write finishes it: its bytes are what the user asked to remove.
    // False, and said, when it could not be finished (a full disk, a write error).
    auto finishErasure = [&] {
        volume::Status status;
        std::string found;
        auto vol = volume::Volume::mount(std::move(storage), 0, status, &found);
        if (!vol) {
            complain(image +
                     ": after the repair the volume would not open, so no interrupted "
                     "erasure could be finished: " +
                     status.message());
            return false;
        }
        const std::string& said = status == volume::Code::Corrupt ? status.message() : found;
        if (!said.empty()) complain(image + ": " + said);
        return true;
    };
    using Outcome = volume::RepairReport::Outcome;
    switch (r.outcome) {
        case Outcome::NothingToCut:
            std::cout << image << ": " << r.what << '\n';
            return finishErasure() ? kOk : kIoError;
        case Outcome::Cut:
            complain(image + ": repaired: cut " + std::to_string(r.bytes) + " bytes at offset " +
                     std::to_string(r.offset) + ", " + r.what);
            return finishErasure() ? kRepaired : kIoError;
        case Outcome::Refused:
            complain(image + ": nothing cut: " + r.what);
            return kCorrupt;
        case Outcome::IoError:
            complain(image + ": " + r.what);
            return kIoError;
    }
    return kIoError;
}

constexpr OptionSpec kOptions[] = {kWaitOption};

}  // namespace

const Command kRepairCommand{"repair",
                             "IMAGE",
                             "cut a torn tail or a damaged last record, saying what",
                             {kOptions, 1, 1},
                             repairCommand};
}  // namespace voltool
