// One optical drive's volume as the driver uses it: the store's volume, or none when
// the image could not be mounted, with the last directory listing and the last file's
// versions kept at hand so that an enumeration costs what it lists. Every change made
// through this object drops what was kept. What the user should know about the drive
// (why it is not ready, a blank disc, damage) is said once on standard error, when the
// drive is first used, and so is each failure the volume answers with during the run,
// in the volume's words, and what the volume tells of its own accord.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "volume/volume.h"

namespace pc::optical {

class MountedVolume {
  public:
    // `volume` may be null: the drive then answers "not ready" to everything.
    explicit MountedVolume(std::unique_ptr<volume::Volume> volume);

    // The drive's name in its reports ("optical drive E: /home/u/optical.img") and what
    // to tell the first time it is found not ready ("" for nothing), or, `always`, at its
    // first use (damage, which does not keep it from being read).
    void describe(std::string name, std::string notice, bool always = false);
    // An image another program held at the start is tried again, once each time the
    // program has waited for its user, until it mounts: `mount` gives the volume or
    // null, and what to say of it.
    using Remount =
        std::function<std::unique_ptr<volume::Volume>(std::string& problem, std::string& note)>;
    void retryWith(Remount mount) { remount_ = std::move(mount); }

    // A volume is mounted (it may still be uninitialised). Damage is said here too: a
    // request that goes no further (OPINIT on a damaged image) must not fail unexplained.
    bool present() {
        if (!volume_ && retryDue_) retry();
        if ((!volume_ || noticeAlways_) && !notice_.empty()) tellNotice();
        return volume_ != nullptr;
    }
    // A volume is mounted and initialised: files and directories can be used.
    bool ready() {
        bool ready = present() && volume_->initialised();
        if (!notice_.empty() && (!ready || noticeAlways_)) tellNotice();
        return ready;
    }
    // The mounted volume; only when present().
    volume::Volume& store() { return *volume_; }
    const volume::Volume& store() const { return *volume_; }

    // The entries of a directory, and the live versions of a file (newest first). The
    // answers stay valid until the next change.
    volume::Status list(const volume::Path& directory,
                        const std::vector<volume::EntryInfo>*& entries);
    volume::Status versions(const volume::Path& file,
                            const std::vector<volume::VersionInfo>*& versions);

    // Called after anything that may have changed the volume, with what it came to.
    void changed(const volume::Status& outcome = {});
    // Says the words of a failure the volume answered with (its cause, damage a read
    // met), once: a failed volume answers every later request with the same failure, and
    // a damaged record with the same words whenever it is read. A change refused for an
    // image in use is said each time: each is a refusal of its own.
    void tell(const volume::Status& outcome);
    // The program waits for its user: others may read the image meanwhile, and an
    // image that was in use may be tried again.
    void letOthersRead() {
        if (!volume_) {
            retryDue_ = remount_ != nullptr;
            return;
        }
        tell(volume_->letOthersRead());
    }

  private:
    void tellNotice();
    void retry();
    void say(const std::string& text);
    void listenToNotices();

    std::unique_ptr<volume::Volume> volume_;
    Remount remount_;
    bool retryDue_ = false;  // the program waited for its user since the last try
    std::string name_;
    std::string notice_;  // said once, then cleared
    bool noticeAlways_ = false;
    std::set<std::string> said_;  // every failure's words said so far
    std::optional<volume::Path> listedDirectory_;
    std::vector<volume::EntryInfo> entries_;
    std::optional<volume::Path> versionsFile_;
    std::vector<volume::VersionInfo> versions_;
};

}  // namespace pc::optical
