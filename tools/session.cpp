#include "tools/session.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "tools/exit_codes.h"

namespace voltool {

void complain(const std::string& text) {
    std::cerr << "voltool: " << text << '\n';
}

std::unique_ptr<volume::Volume> openVolume(const std::string& image, bool changing, int& exitCode) {
    struct stat st;
    if (::stat(image.c_str(), &st) != 0) {
        complain(image + ": " + std::strerror(errno));
        exitCode = kIoError;
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        complain(image + ": not a regular file");
        exitCode = kUsage;
        return nullptr;
    }
    errno = 0;
    auto storage = volume::openFileStorage(image, false, !changing);
    if (!storage) {
        complain(image + ": " +
                 (errno == EWOULDBLOCK ? std::string("the image is in use by another program")
                                       : std::strerror(errno)));
        exitCode = kIoError;
        return nullptr;
    }
    if (storage->size() == 0) {
        complain(image + ": empty file, not a volume image");
        exitCode = kCorrupt;
        return nullptr;
    }
    volume::Error error;
    auto vol = volume::Volume::mount(std::move(storage), 0, error);
    if (!vol) {
        if (error == volume::Error::Failed) {
            complain(image + ": read error");
            exitCode = kIoError;
        } else {
            complain(image +
                     ": not a volume image, or its first record is damaged "
                     "(voltool check tells more)");
            exitCode = kCorrupt;
        }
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

int refuse(const std::string& image, const std::string& what, volume::Error error) {
    complain(image + ": " + what + ": " + volume::describe(error));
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
