// A volume whose root holds whatever a test describes, values no real image could
// hold included (sizes of 4 GiB, date words with every bit set, 65 535 versions), and
// files whose versions cannot be read. Nothing can be written to it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "volume/volume.h"

namespace vlist_test {

struct FakeFile {
    volume::EntryInfo entry;
    std::vector<volume::VersionInfo> versions;  // newest first
    bool unreadable = false;                    // its versions cannot be read
};

class FakeVolume : public volume::Volume {
  public:
    explicit FakeVolume(std::vector<FakeFile> files) : files_(std::move(files)) {}

    bool initialised() const override { return true; }
    volume::Status initialise(const std::string&, uint16_t, uint16_t) override {
        return volume::Code::AccessDenied;
    }
    std::optional<std::string> label() const override { return "FAKE"; }
    uint64_t capacity() const override { return 1 << 20; }
    uint64_t freeBytes() const override { return 1 << 19; }
    bool readOnly() const override { return true; }

    volume::Status makeDirectory(const volume::Path&, uint16_t, uint16_t) override {
        return volume::Code::AccessDenied;
    }
    bool isDirectory(const volume::Path& path) const override {
        if (path.empty()) return true;
        const FakeFile* f = find(path);
        return f && f->entry.directory;
    }
    volume::Status list(const volume::Path& directory,
                        std::vector<volume::EntryInfo>& entries) const override {
        entries.clear();
        if (!directory.empty())
            return isDirectory(directory) ? volume::Code::Ok : volume::Code::PathNotFound;
        for (const FakeFile& f : files_) entries.push_back(f.entry);
        return volume::Code::Ok;
    }
    volume::Status versions(const volume::Path& file,
                            std::vector<volume::VersionInfo>& versions) const override {
        versions.clear();
        const FakeFile* f = find(file);
        if (!f) return volume::Code::NotFound;
        if (f->unreadable) return volume::Code::Failed;
        versions = f->versions;
        return volume::Code::Ok;
    }
    volume::Status read(const volume::Path&, uint16_t, uint64_t, std::span<uint8_t>,
                        uint32_t& count) override {
        count = 0;
        return volume::Code::Failed;
    }
    volume::Status createVersion(const volume::Path&, uint16_t, uint16_t,
                                 std::unique_ptr<volume::VersionWriter>&) override {
        return volume::Code::AccessDenied;
    }
    volume::Status shareVersion(const volume::Path&, uint16_t, const volume::Path&,
                                std::optional<std::pair<uint16_t, uint16_t>>) override {
        return volume::Code::AccessDenied;
    }
    volume::Status eradicate(const volume::Path&, bool) override {
        return volume::Code::AccessDenied;
    }

  private:
    const FakeFile* find(const volume::Path& path) const {
        if (path.size() != 1) return nullptr;
        for (const FakeFile& f : files_)
            if (f.entry.name == path[0]) return &f;
        return nullptr;
    }
    std::vector<FakeFile> files_;
};

// A file of `count` versions numbered count down to 1, each as `newest` says.
inline FakeFile fakeFile(const std::string& name, volume::VersionInfo newest, int count = 1) {
    FakeFile f;
    f.entry.name = name;
    f.entry.time = newest.time;
    f.entry.date = newest.date;
    f.entry.versionCount = static_cast<uint16_t>(count);
    for (int n = count; n >= 1; --n) {
        volume::VersionInfo v = newest;
        v.number = static_cast<uint16_t>(n);
        f.versions.push_back(v);
    }
    return f;
}

inline FakeFile fakeDirectory(const std::string& name, uint16_t time, uint16_t date) {
    FakeFile f;
    f.entry.name = name;
    f.entry.directory = true;
    f.entry.time = time;
    f.entry.date = date;
    return f;
}

}  // namespace vlist_test
