#include "tools/voltool/damage_tally.h"

#include <vector>

#include "tools/voltool/exit_codes.h"
#include "tools/voltool/session.h"

namespace voltool {
namespace {

std::string versions(uint64_t n) {
    return std::to_string(n) + (n == 1 ? " version" : " versions");
}

}  // namespace

DamageTally::DamageTally(const volume::Volume& vol, std::string what)
    : found_(vol.damageFound()), what_(std::move(what)) {}

int DamageTally::finish(const std::string& image, int code) const {
    if (!any() || code != kOk) return code;
    const uint64_t leftOut = found_.versionsLost + cutLeftOut_ + unreadable_;
    std::vector<std::string> why;
    if (found_.versionsLost) why.push_back(std::to_string(found_.versionsLost) + " lost whole");
    if (cutLeftOut_) why.push_back(std::to_string(cutLeftOut_) + " cut short by it");
    if (unreadable_) why.push_back(std::to_string(unreadable_) + " whose bytes fail their checks");
    // What was left out first, then what is shown but cut short; a count of none is not said.
    std::string said = image + ": damage ";
    if (leftOut) {
        said += "left " + versions(leftOut) + " out of " + what_;
        for (size_t i = 0; i < why.size(); ++i) said += (i ? ", " : " (") + why[i];
        said += ")";
        if (cutShown_)
            said += "; " + versions(cutShown_) + " shown incomplete " +
                    (cutShown_ == 1 ? "was" : "were") + " cut short by it";
    } else if (cutShown_) {
        said += "cut short " + versions(cutShown_) + " of " + what_ + ", shown incomplete";
    }
    // Records the damage took may have held more than can be counted.
    if (leftOut || cutShown_) {
        if (found_.any) said += "; what else the damaged records held cannot be told";
    } else {
        said += "took records whose contents cannot be told";
    }
    complain(said);
    return kCorrupt;
}

}  // namespace voltool
