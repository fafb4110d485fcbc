#include "pc/optical/mounted_volume.h"

#include "pc/machine.h"

namespace pc::optical {

MountedVolume::MountedVolume(std::unique_ptr<volume::Volume> volume) : volume_(std::move(volume)) {
    listenToNotices();
}

void MountedVolume::listenToNotices() {
    if (volume_) volume_->setNotices([this](const std::string& text) { say(text); });
}

void MountedVolume::describe(std::string name, std::string notice, bool always) {
    name_ = std::move(name);
    notice_ = std::move(notice);
    noticeAlways_ = always;
}

void MountedVolume::retry() {
    retryDue_ = false;
    std::string problem, note;
    volume_ = remount_(problem, note);
    if (!volume_) {
        notice_ = problem + "; the drive is not ready";  // told again
        return;
    }
    listenToNotices();
    notice_ = note;
    noticeAlways_ = volume_->initialised() && !note.empty();
}

void MountedVolume::tellNotice() {
    std::string notice = std::move(notice_);
    notice_.clear();
    say(notice);
}

// Through the console's standard error, which a full-screen display keeps until the
// user's own screen is back.
void MountedVolume::say(const std::string& text) {
    said_.insert(text);
    if (!machineBooted()) return;
    std::string line = "util7d40: " + name_ + ": " + text + "\n";
    machine().consoleWrite(2, {reinterpret_cast<const uint8_t*>(line.data()), line.size()});
}

void MountedVolume::tell(const volume::Status& outcome) {
    const std::string& words = outcome.message();
    if (words.empty()) return;
    if (outcome != volume::Code::InUse && said_.count(words)) return;
    say(words);
}

volume::Status MountedVolume::list(const volume::Path& directory,
                                   const std::vector<volume::EntryInfo>*& entries) {
    if (!ready()) return volume::Status(volume::Code::NotInitialised);
    if (listedDirectory_ != directory) {
        listedDirectory_.reset();
        entries_.clear();
        if (volume::Status s = volume_->list(directory, entries_); !s.ok()) return s;
        listedDirectory_ = directory;
    }
    entries = &entries_;
    return {};
}

volume::Status MountedVolume::versions(const volume::Path& file,
                                       const std::vector<volume::VersionInfo>*& versions) {
    if (!ready()) return volume::Status(volume::Code::NotInitialised);
    if (versionsFile_ != file) {
        versionsFile_.reset();
        versions_.clear();
        if (volume::Status s = volume_->versions(file, versions_); !s.ok()) return s;
        versionsFile_ = file;
    }
    versions = &versions_;
    return {};
}

void MountedVolume::changed(const volume::Status& outcome) {
    // A change that failed says why in its status.
    tell(outcome);
    listedDirectory_.reset();
    entries_.clear();
    versionsFile_.reset();
    versions_.clear();
}

}  // namespace pc::optical
