// voltool export: the volume as an ISO 9660 image, every complete version of every file
// as NAME.EXT;N with its own date, shared data written once.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

#include "tools/iso9660/writer.h"
#include "tools/voltool/commands/commands.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/export/export_tree.h"
#include "tools/voltool/export/version_stream.h"
#include "tools/voltool/host/staged_file.h"
#include "tools/voltool/progress.h"
#include "tools/voltool/session.h"
#include "tools/voltool/volume_path.h"

namespace voltool {
namespace {

// The image file, with the progress line of its bytes. Small pieces (directories, a
// small version's bytes and its padding) are gathered into writes of a mebibyte; a large
// piece goes out as it is.
class ImageOutput : public iso9660::Output {
  public:
    ImageOutput(int fd, Progress& progress) : fd_(fd), progress_(progress) {
        gathered_.reserve(kGather);
    }

    bool write(std::span<const uint8_t> bytes) override {
        if (gathered_.size() + bytes.size() <= kGather) {
            gathered_.insert(gathered_.end(), bytes.begin(), bytes.end());
            return true;
        }
        if (!flush()) return false;
        if (bytes.size() < kGather) {
            gathered_.assign(bytes.begin(), bytes.end());
            return true;
        }
        return put(bytes);
    }
    // Writes out what is gathered; the image is whole only after it.
    bool flush() {
        bool ok = put(gathered_);
        gathered_.clear();
        return ok;
    }
    int error = 0;

  private:
    static constexpr size_t kGather = size_t{1} << 20;

    bool put(std::span<const uint8_t> bytes) {
        const uint8_t* p = bytes.data();
        size_t n = bytes.size();
        while (n) {
            ssize_t w = ::write(fd_, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                error = w < 0 ? errno : ENOSPC;
                return false;
            }
            p += w;
            n -= static_cast<size_t>(w);
        }
        progress_.advance(bytes.size());
        return true;
    }

    int fd_;
    Progress& progress_;
    std::vector<uint8_t> gathered_;
};

int exportCommand(const Invocation& line) {
    const std::string& image = line.operands[0];
    const std::string& out = line.operands[1];
    bool newestOnly = line.has("newest");
    int code;
    auto vol = openVolume(image, false, code);
    if (!vol) return code;
    if (!vol->initialised()) {
        complain(image + ": the volume is not initialised; there is nothing to export");
        return kRefused;
    }
    VolumeTree gathered;
    volume::Status e = gatherTree(*vol, newestOnly, gathered);
    if (!e.ok()) return refuse(image, "\\", e);
    const iso9660::ImageTree& tree = gathered.tree;

    std::string why;
    auto writer = iso9660::ImageWriter::plan(tree, why);
    if (!writer) {
        complain(out + ": " + why);
        return kRefused;
    }
    StagedFile staged;
    if (!staged.open(out, why)) {
        complain(why);
        return staged.exists() ? kRefused : kIoError;
    }
    Progress progress("exporting", writer->size(), line.has("quiet"));
    ImageOutput output(staged.fd(), progress);
    int readFailure = kOk;
    auto data = [&](uint32_t index, iso9660::Output& sink) {
        const DataOrigin& origin = gathered.origins[index];
        StreamResult r =
            streamVersion(*vol, origin.file, origin.version, tree.dataSizes[index], sink);
        if (!r.readError.ok())
            readFailure =
                refuse(image, showPath(origin.file) + "[" + std::to_string(origin.version) + "]",
                       r.readError);
        return r.ok();
    };
    if (!writer->write(output, data, why) || !output.flush()) {
        if (readFailure != kOk) return readFailure;
        complain(out + ": " + (output.error ? std::strerror(output.error) : why));
        return output.error ? kIoError : kCorrupt;
    }
    if (!staged.commit(why)) {
        int error = errno;
        complain(why);
        return error == EEXIST ? kRefused : kIoError;
    }
    return kOk;
}

constexpr OptionSpec kOptions[] = {
    {"newest", 0, nullptr, "only each file's newest complete version"},
    kQuietOption,
    kWaitOption,
};

}  // namespace

const Command kExportCommand{"export",
                             "IMAGE OUT.iso",
                             "an ISO 9660 image of every complete version (or the newest)",
                             {kOptions, 2, 2},
                             exportCommand};
}  // namespace voltool
