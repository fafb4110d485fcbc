// An image read through a progress line: how far the reads have come is the work done,
// so that a check, a seal or a verification shows its way through a large image
// without the volume's code knowing of it.
#pragma once

#include "tools/voltool/progress.h"
#include "volume/storage.h"

namespace voltool {

class WatchedStorage : public volume::Storage {
  public:
    WatchedStorage(volume::Storage& inner, Progress& progress)
        : inner_(inner), progress_(progress) {}

    volume::Status read(uint64_t offset, std::span<uint8_t> into) override {
        volume::Status s = inner_.read(offset, into);
        if (offset + into.size() > reached_) progress_.update(reached_ = offset + into.size());
        return s;
    }
    volume::Status append(std::span<const uint8_t> bytes) override { return inner_.append(bytes); }
    volume::Status overwrite(uint64_t offset, std::span<const uint8_t> bytes) override {
        return inner_.overwrite(offset, bytes);
    }
    volume::Status truncate(uint64_t size) override { return inner_.truncate(size); }
    volume::Status sync() override { return inner_.sync(); }
    uint64_t size() override { return inner_.size(); }
    bool writable() const override { return inner_.writable(); }
    volume::Status claim() override { return inner_.claim(); }
    volume::Status release() override { return inner_.release(); }
    bool lockLost() const override { return inner_.lockLost(); }
    volume::Status appendGathered(std::span<const uint8_t> head,
                                  std::span<const uint8_t> body) override {
        return inner_.appendGathered(head, body);
    }

  private:
    volume::Storage& inner_;
    Progress& progress_;
    uint64_t reached_ = 0;
};

}  // namespace voltool
