// voltool export: the volume as an ISO 9660 image, every complete version of every file
// as NAME.EXT;N with its own date, shared data written once.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <vector>

#include "tools/iso9660/writer.h"
#include "tools/voltool/commands/commands.h"
#include "tools/voltool/damage_tally.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/export/export_tree.h"
#include "tools/voltool/export/version_stream.h"
#include "tools/voltool/host/staged_file.h"
#include "tools/voltool/progress.h"
#include "tools/voltool/session.h"
#include "tools/voltool/shown_text.h"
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
    // The bytes written out so far (what is gathered not yet among them).
    uint64_t written() const { return written_; }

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
        written_ += bytes.size();
        return true;
    }

    int fd_;
    Progress& progress_;
    std::vector<uint8_t> gathered_;
    uint64_t written_ = 0;
};

// Reads the bytes of every origin not yet known to be unreadable, to the end: each whose
// read finds damage goes into `unreadable`, with the volume's words for it. Any other
// failure of a read is the answer.
volume::Status findUnreadable(volume::Volume& vol, const VolumeTree& gathered,
                              std::map<uint64_t, std::string>& unreadable, bool quiet) {
    uint64_t total = 0;
    for (uint64_t size : gathered.tree.dataSizes) total += size;
    Progress progress("checking the data", total, quiet);
    std::vector<uint8_t> buffer(1u << 20);
    for (size_t i = 0; i < gathered.origins.size(); ++i) {
        const DataOrigin& origin = gathered.origins[i];
        for (uint64_t offset = 0;;) {
            uint32_t count = 0;
            volume::Status e = vol.read(origin.file, origin.version, offset, buffer, count);
            if (e == volume::Code::Corrupt && origin.key) {
                unreadable.emplace(*origin.key, e.message());
                progress.advance(gathered.tree.dataSizes[i] - offset);
                break;
            }
            if (!e.ok()) return e;
            if (count == 0) break;
            offset += count;
            progress.advance(count);
        }
    }
    progress.finish();
    return {};
}

int exportCommand(const Invocation& line) {
    const std::string& image = line.operands[0];
    const std::string& out = line.operands[1];
    bool newestOnly = line.has("newest");
    int code;
    auto vol = openVolume(image, false, code);
    if (!vol) return code;
    if (!vol->initialised()) return uninitialisedVolume(image, *vol, "to export");
    // "-": the image streams to standard output, as get's bytes do; a terminal would
    // show it as noise.
    const bool toOutput = out == "-";
    if (toOutput && ::isatty(1)) {
        complain("export: standard output is a terminal; redirect it, or name a file");
        return kUsage;
    }
    // Stored bytes whose checks failed, by key, with the volume's words: the versions
    // that read them are left out, and the rest exported. A mount verifies no data, so
    // such damage is found by the export's own reads: the first found, every version's
    // bytes are read to find any more, and the image is made again without them (a
    // stream cannot be taken back: it ends there).
    std::map<uint64_t, std::string> unreadable;
    StagedFile staged;
    for (bool again = false;; again = true) {
        VolumeTree gathered;
        std::set<uint64_t> keys;
        for (const auto& [key, words] : unreadable) keys.insert(key);
        volume::Status e = gatherTree(*vol, newestOnly, keys, gathered);
        if (!e.ok()) return refuse(image, "\\", e);
        const iso9660::ImageTree& tree = gathered.tree;

        std::string why;
        auto writer = iso9660::ImageWriter::plan(tree, why);
        if (!writer) {
            complain(out + ": " + why);
            return kRefused;
        }
        if (!toOutput && !again && !staged.open(out, why)) {
            complain(why);
            return staged.exists() ? kRefused : kIoError;
        }
        if (again && !staged.rewind(why)) {
            complain(why);
            return kIoError;
        }
        Progress progress("exporting", writer->size(), line.has("quiet"));
        ImageOutput output(toOutput ? 1 : staged.fd(), progress);
        int readFailure = kOk;
        bool damaged = false;
        auto data = [&](uint32_t index, iso9660::Output& sink) {
            const DataOrigin& origin = gathered.origins[index];
            StreamResult r =
                streamVersion(*vol, origin.file, origin.version, tree.dataSizes[index], sink);
            if (r.readError == volume::Code::Corrupt && origin.key && !again && !toOutput) {
                damaged = true;
                unreadable.emplace(*origin.key, r.readError.message());
            } else if (!r.readError.ok()) {
                readFailure = refuse(
                    image, shownPath(origin.file) + "[" + std::to_string(origin.version) + "]",
                    r.readError);
            }
            return r.ok();
        };
        if (!writer->write(output, data, why) || !output.flush()) {
            progress.finish();
            if (damaged) {
                if (volume::Status s =
                        findUnreadable(*vol, gathered, unreadable, line.has("quiet"));
                    !s.ok())
                    return refuse(image, "\\", s);
                continue;
            }
            if (readFailure != kOk) {
                if (toOutput)
                    complain("export: the image on standard output ends short, at byte " +
                             std::to_string(output.written()) +
                             " (export to a file to leave damaged versions out)");
                return readFailure;
            }
            complain((toOutput ? "standard output" : out) + ": " +
                     (output.error ? std::strerror(output.error) : why));
            return output.error ? kIoError : kCorrupt;
        }
        progress.finish();
        DamageTally damage(*vol, "the export");
        for (const LeftOut& left : gathered.leftOut) {
            std::string name = shownPath(left.file) + "[" + std::to_string(left.version) + "]";
            uint64_t key = 0;
            switch (left.why) {
                case LeftOut::Why::Incomplete:
                    complain(name + ": incomplete, left out");
                    break;
                case LeftOut::Why::CutByDamage:
                    complain(name + ": incomplete, cut short by damage, left out");
                    damage.cut(true);
                    break;
                case LeftOut::Why::Unreadable:
                    (void)vol->dataKey(left.file, left.version, key);
                    complain(name + ": left out: " + unreadable[key]);
                    damage.unreadable();
                    break;
            }
        }
        if (!toOutput && !staged.commit(why)) {
            int error = errno;
            complain(why);
            return error == EEXIST ? kRefused : kIoError;
        }
        return damage.finish(image, kOk);
    }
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
