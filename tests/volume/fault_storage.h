// Volume storage in memory whose bytes outlive the volume (so a test can "crash" by
// dropping the volume and mount the same bytes again) and which fails on request.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "volume/storage.h"
#include "volume/volume.h"

namespace volume_test {

struct Disk {
    std::vector<uint8_t> bytes;
    // Faults. A budget counts down with every byte appended; when it runs out the append
    // writes what the budget allows and fails, and so does every write after it (the
    // process died there).
    std::optional<uint64_t> appendBudget;
    bool dead = false;
    bool noSpace = false;    // appends fail with ENOSPC and write nothing
    bool overQuota = false;  // appends fail with EDQUOT (the user's quota) and write nothing
    bool failSync = false;
    std::optional<int> syncsLeft;  // syncs that succeed before every later one fails
    bool failRead = false;
    std::optional<uint64_t> readsLeft;  // reads that succeed before every later one fails
    std::optional<int> overwritesLeft;  // overwrite calls that succeed before they fail
    int overwriteError = 0;             // the system's error of the overwrite that fails
    bool failTruncate = false;
    bool readOnly = false;
    // Another program has the image open: every change fails as the writer's lock would
    // (EWOULDBLOCK), writing nothing.
    bool inUse = false;
    uint64_t syncs = 0;
    uint64_t bytesRead = 0;   // by every read so far
    uint64_t syncedSize = 0;  // the image size at the last sync: what a power cut keeps
    // Overwrites since the last sync, with the bytes they replaced: a power cut may lose
    // them even when later appends reached the disk.
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> unsyncedOverwrites;

    // The bytes a power cut leaves: unsynced overwrites undone and, unless
    // `keepAppends` (the disk wrote the appends out first), unsynced appends lost.
    std::vector<uint8_t> afterPowerCut(bool keepAppends) const {
        std::vector<uint8_t> out = bytes;
        for (auto it = unsyncedOverwrites.rbegin(); it != unsyncedOverwrites.rend(); ++it)
            if (it->first + it->second.size() <= out.size())
                std::copy(it->second.begin(), it->second.end(),
                          out.begin() + static_cast<ptrdiff_t>(it->first));
        if (!keepAppends && out.size() > syncedSize) out.resize(syncedSize);
        return out;
    }

    void clearFaults() {
        std::vector<uint8_t> keep = std::move(bytes);
        *this = Disk();
        bytes = std::move(keep);
    }
};

class FaultStorage : public volume::Storage {
  public:
    explicit FaultStorage(std::shared_ptr<Disk> disk) : disk_(std::move(disk)) {}

    volume::Status read(uint64_t offset, std::span<uint8_t> into) override {
        auto& b = disk_->bytes;
        if (disk_->failRead || offset > b.size() || into.size() > b.size() - offset)
            return failed();
        if (disk_->readsLeft) {
            if (*disk_->readsLeft == 0) return failed();
            --*disk_->readsLeft;
        }
        disk_->bytesRead += into.size();
        std::copy_n(b.begin() + static_cast<ptrdiff_t>(offset), into.size(), into.begin());
        return {};
    }
    volume::Status append(std::span<const uint8_t> bytes) override {
        return appendGathered(bytes, {});
    }
    // One append of both, the budget counting them together, without joining them first.
    volume::Status appendGathered(std::span<const uint8_t> head,
                                  std::span<const uint8_t> body) override {
        if (disk_->inUse) return inUse();
        if (disk_->noSpace) return fault(ENOSPC);
        if (disk_->overQuota) return fault(EDQUOT);
        if (disk_->dead || disk_->readOnly) return failed();
        const size_t total = head.size() + body.size();
        size_t n = total;
        if (disk_->appendBudget) {
            n = static_cast<size_t>(std::min<uint64_t>(n, *disk_->appendBudget));
            *disk_->appendBudget -= n;
        }
        const size_t fromHead = std::min(n, head.size());
        disk_->bytes.insert(disk_->bytes.end(), head.begin(), head.begin() + fromHead);
        disk_->bytes.insert(disk_->bytes.end(), body.begin(), body.begin() + (n - fromHead));
        if (n < total) disk_->dead = true;
        return n == total ? volume::Status() : failed();
    }
    volume::Status overwrite(uint64_t offset, std::span<const uint8_t> bytes) override {
        if (disk_->inUse) return inUse();
        if (disk_->dead || disk_->readOnly) return failed();
        if (disk_->overwritesLeft) {
            if (*disk_->overwritesLeft == 0) {
                disk_->dead = true;
                return disk_->overwriteError ? fault(disk_->overwriteError) : failed();
            }
            --*disk_->overwritesLeft;
        }
        auto& b = disk_->bytes;
        if (offset > b.size() || bytes.size() > b.size() - offset) return failed();
        auto from = b.begin() + static_cast<ptrdiff_t>(offset);
        disk_->unsyncedOverwrites.emplace_back(
            offset, std::vector<uint8_t>(from, from + static_cast<ptrdiff_t>(bytes.size())));
        std::copy(bytes.begin(), bytes.end(), from);
        return {};
    }
    volume::Status truncate(uint64_t size) override {
        if (disk_->inUse) return inUse();
        if (disk_->dead || disk_->failTruncate || disk_->readOnly || size > disk_->bytes.size())
            return failed();
        disk_->bytes.resize(size);
        return {};
    }
    volume::Status sync() override {
        if (disk_->dead || disk_->failSync || disk_->syncsLeft == 0) return failed();
        if (disk_->syncsLeft) --*disk_->syncsLeft;
        ++disk_->syncs;
        disk_->syncedSize = disk_->bytes.size();
        disk_->unsyncedOverwrites.clear();
        return {};
    }
    uint64_t size() override { return disk_->bytes.size(); }
    bool writable() const override { return !disk_->readOnly; }
    volume::Status claim() override {
        if (disk_->inUse) return inUse();
        return disk_->readOnly ? failed() : volume::Status();
    }

  private:
    static volume::Status inUse() { return fault(EWOULDBLOCK); }
    static volume::Status fault(int error) { return volume::Status::system(error); }
    // A failure with no system error known.
    static volume::Status failed() { return volume::Status(volume::Code::Failed); }

    std::shared_ptr<Disk> disk_;
};

// A disk holding a blank volume.
inline std::shared_ptr<Disk> blankDisk(uint64_t capacity = 1 << 20) {
    auto disk = std::make_shared<Disk>();
    volume::Status error;
    volume::Volume::mount(std::make_unique<FaultStorage>(disk), capacity, error);
    return disk;
}

// `found`: what the mount found and did besides (a torn tail, an erasure finished).
inline std::unique_ptr<volume::Volume> mountDisk(const std::shared_ptr<Disk>& disk,
                                                 volume::Status& error, uint64_t capacity = 0,
                                                 std::string* found = nullptr) {
    return volume::Volume::mount(std::make_unique<FaultStorage>(disk), capacity, error, found);
}

// A copy of the disk's bytes with no faults set.
inline std::shared_ptr<Disk> copyOf(const Disk& disk) {
    auto copy = std::make_shared<Disk>();
    copy->bytes = disk.bytes;
    return copy;
}

}  // namespace volume_test
