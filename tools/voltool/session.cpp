/*
 * Takes a command from an image's name to a mounted volume, and turns what goes wrong on the way
 * into stderr text and an exit code. openVolume gets its storage from openImage, and a null result
 * from it means the complaint is made and the exit code set. The lock wait is one value for the
 * process, so setLockWait has to run before the opening it is meant for. Messages go through
 * complain, which escapes them, so callers pass names as they are.
 */
#include "tools/voltool/session.h"

#include <cerrno>
#include <iostream>

#include "tools/voltool/exit_codes.h"
#include "tools/voltool/shown_text.h"

namespace voltool {

void complain(const std::string& text) {
    // Names from host directories and images are in it: none may work the terminal.
    std::cerr << "voltool: " << escapedText(text) << '\n';
}

namespace {
std::chrono::milliseconds lockWait{5000};
}

void setLockWait(std::chrono::milliseconds limit) {
    lockWait = limit;
}

std::unique_ptr<volume::Storage> openImage(const std::string& image, bool readOnly, int& exitCode) {
    volume::LockWait wait{
        lockWait, [&image] {
            auto ms = lockWait.count();
            // Whole seconds are shown as seconds and the rest in ms, since the division would drop
            // the remainder: 5000 gives "5 s", 1500 gives "1500 ms".
            complain(image + ": another program is using the image; waiting up to " +
                     (ms % 1000 ? std::to_string(ms) + " ms" : std::to_string(ms / 1000) + " s") +
                     " for it");
        }};
    std::unique_ptr<volume::Storage> storage;
    volume::Status opened = volume::openFileStorage(image, false, readOnly, storage, wait);
    if (!opened.ok()) {
        // Naming something that is not a file is a mistake in the command line; other failures to
        // open count as I/O errors. On success exitCode is left as it was.
        exitCode = opened == volume::Code::NotAFile ? kUsage : kIoError;
        complain(image + ": " + opened.message());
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
    volume::Status status;
    std::string found;
    auto vol = volume::Volume::mount(std::move(storage), 0, status, &found);
    if (!vol) {
        // With no volume returned, a status other than Corrupt means the mount itself failed, so
        // the damage may not be there and the hint at check is left out.
        bool failed = status != volume::Code::Corrupt;
        complain(image + ": " + status.message() + (failed ? "" : " (voltool check tells more)"));
        exitCode = failed ? kIoError : kCorrupt;
        return nullptr;
    }
    // What the mount found: the damage it serves around, or what it cut or finished.
    const std::string& said = status == volume::Code::Corrupt ? status.message() : found;
    if (!said.empty()) complain(image + ": " + said);
    // A mount can return a volume and still say Corrupt. A reading command then goes on and ends
    // with kOk here, the warning above being its only sign.
    if (status == volume::Code::Corrupt && changing) {
        complain(image + ": the volume is damaged; it can only be read");
        exitCode = kCorrupt;
        return nullptr;
    }
    exitCode = kOk;
    return vol;
}

int uninitialisedVolume(const std::string& image, const volume::Volume& vol,
                        const std::string& to) {
    if (vol.damageFound().any) {
        complain(image +
                 ": the volume reads as not initialised, and damage was found: what "
                 "the damaged records held cannot be told; nothing " +
                 to);
        return kCorrupt;
    }
    complain(image + ": the volume is not initialised; there is nothing " + to);
    return kRefused;
}

int refuse(const std::string& image, const std::string& what, const volume::Status& status) {
    // A failure's words say what failed and the system's reason; damage's say where.
    bool failed = (status == volume::Code::Failed || status == volume::Code::HostFull ||
                   status == volume::Code::NotSynced || status == volume::Code::InUse ||
                   status == volume::Code::Corrupt) &&
                  !status.message().empty();
    complain(image + ": " + what + ": " + volume::describe(status.code()) +
             (failed ? ": " + status.message() : ""));
    // The failure codes and Corrupt are the ones `failed` lists above; a code added to one list
    // belongs in the other, or it loses its reason or ends as a refusal.
    switch (status.code()) {
        case volume::Code::Failed:
        case volume::Code::HostFull:
        case volume::Code::NotSynced:
        case volume::Code::InUse:
            return kIoError;
        case volume::Code::Corrupt:
            return kCorrupt;
        default:
            return kRefused;
    }
}

std::string readFailureWords(const volume::CheckReport& report) {
    return report.readFailure.message().empty() ? report.faultReason : report.readFailure.message();
}

}  // namespace voltool
