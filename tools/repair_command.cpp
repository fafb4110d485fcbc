// voltool repair: cuts a torn tail or a damaged last record, only when asked.
#include <iostream>

#include "tools/commands.h"
#include "tools/exit_codes.h"
#include "tools/session.h"
#include "volume/repair.h"

namespace voltool {

int repairCommand(const Args& args) {
    const std::string& image = args[0];
    int exitCode = kOk;
    auto storage = openImage(image, false, exitCode);
    if (!storage) return exitCode;
    volume::RepairReport r = volume::repairImage(*storage);
    using Outcome = volume::RepairReport::Outcome;
    switch (r.outcome) {
        case Outcome::NothingToCut:
            std::cout << image << ": " << r.what << '\n';
            return kOk;
        case Outcome::Cut:
            complain(image + ": repaired: cut " + std::to_string(r.bytes) + " bytes at offset " +
                     std::to_string(r.offset) + ", " + r.what);
            return kRepaired;
        case Outcome::Refused:
            complain(image + ": nothing cut: " + r.what);
            return kCorrupt;
        case Outcome::IoError:
            complain(image + ": " + r.what);
            return kIoError;
    }
    return kIoError;
}

}  // namespace voltool
