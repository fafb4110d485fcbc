// The image file as storage, opened as the product opens it, for tests that hold an
// image or mount it by hand: nullptr when it cannot be opened, with the status in `why`.
#pragma once

#include <memory>
#include <string>

#include "volume/storage.h"

namespace testing_support {

inline std::unique_ptr<volume::Storage> fileStorage(const std::string& path, bool create,
                                                    bool readOnly, volume::Status* why = nullptr,
                                                    volume::LockWait wait = {}) {
    std::unique_ptr<volume::Storage> storage;
    volume::Status s = volume::openFileStorage(path, create, readOnly, storage, std::move(wait));
    if (why) *why = s;
    return storage;
}

inline std::unique_ptr<volume::Storage> sharedFileStorage(const std::string& path,
                                                          volume::Status* why = nullptr,
                                                          volume::LockWait wait = {}) {
    std::unique_ptr<volume::Storage> storage;
    volume::Status s = volume::openSharedFileStorage(path, storage, std::move(wait));
    if (why) *why = s;
    return storage;
}

}  // namespace testing_support
