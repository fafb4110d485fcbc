// A volume's storage whose syncs are skipped, for tests and benchmarks that build large
// volumes as set-up: every other call, the gathered append included, reaches the real
// storage, so what is timed or checked is the path the product takes. One real sync at
// the end (syncInner).
#pragma once

#include <memory>
#include <span>

#include "volume/storage.h"

namespace testing_support {

class UnsyncedStorage : public volume::Storage {
  public:
    explicit UnsyncedStorage(std::unique_ptr<volume::Storage> inner) : inner_(std::move(inner)) {}
    volume::Status read(uint64_t o, std::span<uint8_t> b) override { return inner_->read(o, b); }
    volume::Status append(std::span<const uint8_t> b) override { return inner_->append(b); }
    volume::Status appendGathered(std::span<const uint8_t> h, std::span<const uint8_t> b) override {
        return inner_->appendGathered(h, b);
    }
    volume::Status overwrite(uint64_t o, std::span<const uint8_t> b) override {
        return inner_->overwrite(o, b);
    }
    volume::Status truncate(uint64_t s) override { return inner_->truncate(s); }
    volume::Status sync() override { return {}; }
    volume::Status claim() override { return inner_->claim(); }
    volume::Status release() override { return inner_->release(); }
    bool lockLost() const override { return inner_->lockLost(); }
    uint64_t size() override { return inner_->size(); }
    bool writable() const override { return inner_->writable(); }
    volume::Status syncInner() { return inner_->sync(); }

  private:
    std::unique_ptr<volume::Storage> inner_;
};

}  // namespace testing_support
