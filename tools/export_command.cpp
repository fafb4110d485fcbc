// voltool export: the volume as an ISO 9660 image, every complete version of every file
// as NAME.EXT;N with its own date, shared data written once.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>
#include <map>

#include "tools/commands.h"
#include "tools/dos_clock.h"
#include "tools/dos_path.h"
#include "tools/exit_codes.h"
#include "tools/iso9660/records.h"
#include "tools/iso9660/writer.h"
#include "tools/session.h"
#include "tools/staged_file.h"
#include "tools/version_stream.h"

namespace voltool {
namespace {

// The date and time the volume shows, with the offset of the host's zone at that moment:
// readers in that zone show the same wall time, and the instant is the one a host file
// put into the volume had.
iso9660::RecordingDate recordingDate(uint16_t time, uint16_t date) {
    volume::DosMoment m = volume::unpackDosStamp({time, date});
    std::tm local{};
    local.tm_year = m.year - 1900;
    local.tm_mon = m.month - 1;
    local.tm_mday = m.day;
    local.tm_hour = m.hour;
    local.tm_min = m.minute;
    local.tm_sec = m.second;
    // A value of -1 lets mktime decide whether daylight saving applied at that moment, so summer
    // and winter dates get different offsets where the zone has both.
    local.tm_isdst = -1;
    // mktime normalises the fields it is given, so it works on a copy; only tm_gmtoff is taken
    // from it. If it fails, the offset is 0. An offset of 7200 seconds becomes 120 minutes,
    // recorded as 8 quarter hours.
    std::tm resolved = local;
    long offset = std::mktime(&resolved) == -1 ? 0 : resolved.tm_gmtoff;
    return iso9660::recordingDate(m.year, m.month, m.day, m.hour, m.minute, m.second,
                                  static_cast<int>(offset / 60));
}

// Where each piece of data is read from: the first version found holding it.
struct DataOrigin {
    volume::Path file;
    uint16_t version = 0;
};

// What one walk of the volume yields. origins and tree.dataSizes grow together, so one data index
// picks both the size of a piece and the version to read it from.
struct Gathered {
    iso9660::ImageTree tree;
    std::vector<DataOrigin> origins;
    uint64_t dataBytes = 0;
};

// Walks the volume depth first and fills a Gathered owned by the caller, whose tree must already
// hold the directory the walk starts from. The first volume error ends the walk and leaves the
// tree partly filled.
class TreeGatherer {
  public:
    TreeGatherer(volume::Volume& vol, bool newestOnly, Gathered& out)
        : vol_(vol), newestOnly_(newestOnly), out_(out) {}

    // Adds the contents of `path` to the directory already at `index`, calling itself for
    // subdirectories.
    volume::Error directory(const volume::Path& path, uint32_t index) {
        std::vector<volume::EntryInfo> entries;
        if (volume::Error e = vol_.list(path, entries); e != volume::Error::None) return e;
        for (const volume::EntryInfo& entry : entries) {
            volume::Path child = path;
            child.push_back(entry.name);
            if (entry.directory) {
                auto sub = static_cast<uint32_t>(out_.tree.directories.size());
                out_.tree.directories.push_back(
                    {entry.name, recordingDate(entry.time, entry.date), {}, {}});
                // The parent is looked up by index after the push_back above, which may move the
                // vector's elements; a reference taken earlier would dangle.
                out_.tree.directories[index].subdirectories.push_back(sub);
                if (volume::Error e = directory(child, sub); e != volume::Error::None) return e;
            } else if (volume::Error e = file(child, index); e != volume::Error::None) {
                return e;
            }
        }
        return volume::Error::None;
    }

  private:
    // Adds a file with its complete versions to directory `parent`.
    volume::Error file(const volume::Path& path, uint32_t parent) {
        std::vector<volume::VersionInfo> versions;
        if (volume::Error e = vol_.versions(path, versions); e != volume::Error::None) return e;
        iso9660::FileEntry entry{path.back(), {}};
        for (const volume::VersionInfo& v : versions) {
            if (v.status != 0) {
                complain(showPath(path) + "[" + std::to_string(v.number) +
                         "]: incomplete, left out");
                continue;
            }
            // Takes the first complete version listed, so this relies on versions() giving the
            // newest first. With 5 incomplete, then 4 and 3, version 4 is kept and recorded as ;1.
            if (newestOnly_ && !entry.versions.empty()) break;
            uint32_t data = dataIndex(path, v);
            entry.versions.push_back(
                {newestOnly_ ? uint16_t{1} : v.number, recordingDate(v.time, v.date), data});
        }
        // A file left without a complete version gets no entry at all.
        if (!entry.versions.empty())
            out_.tree.directories[parent].files.push_back(std::move(entry));
        return volume::Error::None;
    }

    // Returns the index of the version's data, adding a new piece unless its key was met before,
    // in this file or in another.
    uint32_t dataIndex(const volume::Path& path, const volume::VersionInfo& v) {
        uint64_t key = 0;
        // A version whose key can't be had is no error: it gets a piece of its own, and later
        // versions can't share it.
        bool known = vol_.dataKey(path, v.number, key) == volume::Error::None;
        if (known)
            if (auto it = keys_.find(key); it != keys_.end()) return it->second;
        auto index = static_cast<uint32_t>(out_.tree.dataSizes.size());
        out_.tree.dataSizes.push_back(v.size);
        out_.origins.push_back({path, v.number});
        out_.dataBytes += v.size;
        if (known) keys_.emplace(key, index);
        return index;
    }

    volume::Volume& vol_;
    bool newestOnly_;
    Gathered& out_;
    // From data key to index in dataSizes, kept for the whole walk.
    std::map<uint64_t, uint32_t> keys_;
};

// The image file, with a progress line on a terminal once the export takes a while.
class ImageOutput : public iso9660::Output {
  public:
    ImageOutput(int fd, uint64_t total) : fd_(fd), total_(total), start_(Clock::now()) {}
    ~ImageOutput() override {
        // Ends the progress line, which is printed without a newline.
        if (shown_) std::cerr << '\n';
    }

    // Writes the whole span or fails; a short write continues from where it stopped, and an
    // interrupted one is retried.
    bool write(std::span<const uint8_t> bytes) override {
        const uint8_t* p = bytes.data();
        size_t n = bytes.size();
        while (n) {
            ssize_t w = ::write(fd_, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                // A write that returns 0 sets no errno, so it is reported as a full disk rather
                // than retried for ever.
                error = w < 0 ? errno : ENOSPC;
                return false;
            }
            p += w;
            n -= static_cast<size_t>(w);
        }
        written_ += bytes.size();
        if (terminal_) progress();
        return true;
    }
    // The errno of the failed write, or 0; exportCommand uses it to tell a host write error from
    // other failures.
    int error = 0;

  private:
    using Clock = std::chrono::steady_clock;

    void progress() {
        auto now = Clock::now();
        // Nothing shows in the first two seconds, then at most four updates a second.
        if (now - start_ < std::chrono::seconds(2) || now - last_ < std::chrono::milliseconds(250))
            return;
        last_ = now;
        shown_ = true;
        char line[80];
        // The carriage return makes each update overwrite the last. A total of 0 counts as 100% to
        // avoid dividing by it.
        std::snprintf(line, sizeof line, "\rvoltool: exporting: %llu of %llu MB (%u%%) ",
                      static_cast<unsigned long long>(written_ >> 20),
                      static_cast<unsigned long long>(total_ >> 20),
                      static_cast<unsigned>(total_ ? written_ * 100 / total_ : 100));
        std::cerr << line << std::flush;
    }

    int fd_;
    uint64_t total_, written_ = 0;
    Clock::time_point start_, last_{};
    bool terminal_ = ::isatty(2) == 1;
    bool shown_ = false;
};

}  // namespace

// Gathers the tree, plans the layout, then writes to a staged file that is committed only once the
// whole image is written. The caller must pass at least two arguments.
int exportCommand(const Args& args) {
    const std::string& image = args[0];
    const std::string& out = args[1];
    bool newestOnly = false;
    if (args.size() > 2) {
        if (args[2] != "--newest") {
            complain("export: unexpected " + args[2]);
            return kUsage;
        }
        newestOnly = true;
    }
    // Left unset here: openVolume must set it whenever it returns no volume.
    int code;
    auto vol = openVolume(image, false, code);
    if (!vol) return code;
    if (!vol->initialised()) {
        complain(image + ": the volume is not initialised; there is nothing to export");
        return kRefused;
    }
    Gathered gathered;
    iso9660::ImageTree& tree = gathered.tree;
    tree.volumeId = vol->label().value_or("");
    DosStamp now = dosStamp(std::time(nullptr));
    tree.created = recordingDate(now.time, now.date);
    // The root must be at index 0 before the walk, which starts there with an empty path.
    tree.directories.push_back({"", tree.created, {}, {}});
    volume::Error e = TreeGatherer(*vol, newestOnly, gathered).directory({}, 0);
    if (e != volume::Error::None) return refuse(*vol, image, "\\", e);

    std::string why;
    // Planning comes before the output is opened, so a tree that can't be laid out never touches
    // the output path.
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
    ImageOutput output(staged.fd(), writer->size());
    int readFailure = kOk;
    // The writer asks for data by index. A read error is reported here, where the file and version
    // are known, and its exit code is kept in readFailure for use after the writer returns.
    auto data = [&](uint32_t index, iso9660::Output& sink) {
        const DataOrigin& origin = gathered.origins[index];
        StreamResult r =
            streamVersion(*vol, origin.file, origin.version, tree.dataSizes[index], sink);
        if (r.readError != volume::Error::None)
            readFailure = refuse(*vol, image,
                                 showPath(origin.file) + "[" + std::to_string(origin.version) + "]",
                                 r.readError);
        return r.ok();
    };
    if (!writer->write(output, data, why)) {
        // A read failure has already been handled in the callback, so its code is returned without
        // a second message. Otherwise a set output.error means the host write failed, and `why`
        // explains the rest.
        if (readFailure != kOk) return readFailure;
        complain(out + ": " + (output.error ? std::strerror(output.error) : why));
        return output.error ? kIoError : kCorrupt;
    }
    if (!staged.commit(why)) {
        // Saved at once, since printing the message may change errno.
        int error = errno;
        complain(why);
        return error == EEXIST ? kRefused : kIoError;
    }
    return kOk;
}

}  // namespace voltool
