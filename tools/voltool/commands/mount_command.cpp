// voltool mount: a volume's versions as read-only host files, through FUSE (with
// --snapshot, of a private copy taken at the start, so that the image is let go).
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tools/voltool/commands/commands.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/host/image_copy.h"
#include "tools/voltool/locale_text.h"
#include "tools/voltool/mount/fuse_volume.h"
#include "tools/voltool/session.h"

namespace voltool {

namespace {

int mountCommand(const Invocation& line) {
    if (!mountSupported()) {
        complain("mount: this voltool was built without FUSE (libfuse 3)");
        return kRefused;
    }
    MountRequest request;
    request.foreground = line.has("foreground");
    bool snapshot = line.has("snapshot");
    const std::string& image = line.operands[0];
    request.directory = line.operands[1];
    struct stat st;
    if (::stat(image.c_str(), &st) != 0) st.st_mtime = 0;
    int code;
    // A reader's lock: held for as long as the mount lasts, so no writer changes the
    // image under it.
    auto vol = openVolume(image, false, code);
    if (!vol) return code;
    if (!vol->initialised()) return uninitialisedVolume(image, *vol, "to mount");
    if (snapshot) {
        // The copy is taken while the reader's lock keeps writers out; the mount then
        // reads only the copy and lets go of the image.
        std::string why;
        common::UniqueFd copy = copyImage(image, why, line.has("quiet"));
        if (!copy.valid()) {
            complain(image + ": --snapshot: " + why);
            return kIoError;
        }
        vol.reset();
        std::unique_ptr<volume::Storage> storage;
        volume::Status status = volume::openFileStorage(reopenPath(copy), false, true, storage);
        if (storage) vol = volume::Volume::mount(std::move(storage), 0, status);
        if (!vol) {
            complain(image + ": --snapshot: the copy could not be read: " + status.message());
            return kIoError;
        }
    }
    // The mount serves what the damage left, and says what it took; it still ends with 0
    // once in place (a script checks the mount, not a count).
    if (const uint64_t lost = vol->damageFound().versionsLost)
        complain(image + ": damage left " + std::to_string(lost) +
                 (lost == 1 ? " version" : " versions") +
                 " out of the mount (lost whole); versions it cut short are shown, and "
                 "cannot be read");
    auto label = vol->label();
    request.fsName =
        label && !label->empty() ? cp437ToLocale(*label) : image.substr(image.rfind('/') + 1);
    HostView view(std::move(vol), st.st_mtime);
    return serveVolume(view, request);
}

constexpr OptionSpec kOptions[] = {
    {"foreground", 'f', nullptr, "stay in the foreground until interrupted or unmounted"},
    {"snapshot", 0, nullptr, "mount a private copy taken now, and let the image go"},
    kQuietOption,
    kWaitOption,
};

}  // namespace

const Command kMountCommand{"mount",
                            "IMAGE DIR",
                            "every version as read-only files under DIR",
                            {kOptions, 2, 2},
                            mountCommand};
}  // namespace voltool
