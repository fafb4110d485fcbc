// What damage cost a command that reads a volume: the versions it left out, and those it
// showed without being able to vouch for them. Said on standard error once the command
// has done what it can, which then ends with the damage exit code.
#pragma once

#include <cstdint>
#include <string>

#include "volume/volume.h"

namespace voltool {

class DamageTally {
  public:
    // `what` names the command's work in the message: "the listing", "the export".
    DamageTally(const volume::Volume& vol, std::string what);

    // A version the damage cut short (VersionInfo::cutByDamage), which the command left
    // out, or else showed as incomplete.
    void cut(bool leftOut) { ++(leftOut ? cutLeftOut_ : cutShown_); }
    // A version left out because its bytes fail their checks.
    void unreadable() { ++unreadable_; }

    bool any() const {
        return found_.any || cutLeftOut_ != 0 || cutShown_ != 0 || unreadable_ != 0;
    }
    // The exit code for a command that would end with `code`: kCorrupt, after saying what
    // the damage cost, when there is damage and nothing worse befell it.
    int finish(const std::string& image, int code) const;

  private:
    volume::Volume::DamageFound found_;
    std::string what_;
    uint64_t cutLeftOut_ = 0, cutShown_ = 0, unreadable_ = 0;
};

}  // namespace voltool
