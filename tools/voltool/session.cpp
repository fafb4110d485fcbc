#include "tools/voltool/session.h"

#include <cerrno>
#include <iostream>

#include "tools/voltool/exit_codes.h"

namespace voltool {

void complain(const std::string& text) {
    std::cerr << "voltool: " << text << '\n';
}

namespace {
std::chrono::milliseconds lockWait{5000};
}

void setLockWait(std::chrono::milliseconds limit) {
    lockWait = limit;
}

std::unique_ptr<volume::Storage> openImage(const std::string& image, bool readOnly, int& exitCode) {
    std::string why;
    volume::LockWait wait{
        lockWait, [&image] {
            auto ms = lockWait.count();
            complain(image + ": another program is using the image; waiting up to " +
                     (ms % 1000 ? std::to_string(ms) + " ms" : std::to_string(ms / 1000) + " s") +
                     " for it");
        }};
    auto storage = volume::openFileStorage(image, false, readOnly, &why, wait);
    if (!storage) {
        exitCode = errno == EINVAL ? kUsage : kIoError;
        complain(image + ": " + why);
    }
    return storage;
}

std::unique_ptr<volume::Volume> openVolume(const std::string& image, bool changing, int& exitCode) {
    auto storage = openImage(image, !changing, exitCode);
    if (!storage) return nullptr;
    if (storage->size() == 0) {
        complain(image + ": empty file, not a volume image");
        exitCode = kCorrupt;
        return nullptr;
    }
    volume::Error error;
    errno = 0;
    auto vol = volume::Volume::mount(std::move(storage), 0, error);
    if (!vol) {
        bool failed = error == volume::Error::Failed;
        complain(image + ": " + volume::describeMountFailure(error, errno) +
                 (failed ? "" : " (voltool check tells more)"));
        exitCode = failed ? kIoError : kCorrupt;
        return nullptr;
    }
    if (!vol->report().empty()) complain(image + ": " + vol->report());
    if (error == volume::Error::Corrupt && changing) {
        complain(image + ": the volume is damaged; it can only be read");
        exitCode = kCorrupt;
        return nullptr;
    }
    exitCode = kOk;
    return vol;
}

int refuse(const volume::Volume& vol, const std::string& image, const std::string& what,
           volume::Error error) {
    // A failed volume's report says what failed and the system's reason.
    // A full volume that failed is the host's disk, full under the image.
    bool failed =
        (error == volume::Error::Failed || error == volume::Error::Full) && !vol.report().empty();
    complain(image + ": " + what + ": " + volume::describe(error) +
             (failed ? ": " + vol.report() : ""));
    switch (error) {
        case volume::Error::Failed:
            return kIoError;
        case volume::Error::Corrupt:
            return kCorrupt;
        default:
            return kRefused;
    }
}

}  // namespace voltool
