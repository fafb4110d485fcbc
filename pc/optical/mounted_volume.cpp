#include "pc/optical/mounted_volume.h"

#include "pc/machine.h"

namespace pc::optical {

MountedVolume::MountedVolume(std::unique_ptr<volume::Volume> volume) : volume_(std::move(volume)) {
    if (volume_) {
        lastReport_ = volume_->report();
        lastReportNumber_ = volume_->reportNumber();
    }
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
    lastReport_ = volume_->report();
    lastReportNumber_ = volume_->reportNumber();
    notice_ = note;
    noticeAlways_ = volume_->initialised() && !note.empty();
}

void MountedVolume::tell() const {
    std::string notice = std::move(notice_);
    notice_.clear();
    say(notice);
}

// Through the console's standard error, which a full-screen display keeps until the
// user's own screen is back.
void MountedVolume::say(const std::string& text) const {
    if (!machineBooted()) return;
    std::string line = "util7d40: " + name_ + ": " + text + "\n";
    machine().consoleWrite(2, {reinterpret_cast<const uint8_t*>(line.data()), line.size()});
}

volume::Error MountedVolume::list(const volume::Path& directory,
                                  const std::vector<volume::EntryInfo>*& entries) {
    if (!ready()) return volume::Error::NotInitialised;
    if (listedDirectory_ != directory) {
        listedDirectory_.reset();
        entries_.clear();
        if (volume::Error e = volume_->list(directory, entries_); e != volume::Error::None)
            return e;
        listedDirectory_ = directory;
    }
    entries = &entries_;
    return volume::Error::None;
}

volume::Error MountedVolume::versions(const volume::Path& file,
                                      const std::vector<volume::VersionInfo>*& versions) {
    if (!ready()) return volume::Error::NotInitialised;
    if (versionsFile_ != file) {
        versionsFile_.reset();
        versions_.clear();
        if (volume::Error e = volume_->versions(file, versions_); e != volume::Error::None)
            return e;
        versionsFile_ = file;
    }
    versions = &versions_;
    return volume::Error::None;
}

void MountedVolume::sayNewReport() {
    if (volume_ &&
        (volume_->report() != lastReport_ || volume_->reportNumber() != lastReportNumber_)) {
        lastReport_ = volume_->report();
        lastReportNumber_ = volume_->reportNumber();
        if (!lastReport_.empty()) say(lastReport_);
    }
}

void MountedVolume::changed() {
    // A change that failed has left its cause in the volume's report.
    sayNewReport();
    listedDirectory_.reset();
    entries_.clear();
    versionsFile_.reset();
    versions_.clear();
}

}  // namespace pc::optical
