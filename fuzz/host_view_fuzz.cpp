// Image bytes as voltool mount serves them: the image file opened read-only as the mount
// opens it, shown through the host view, its listings kept few so that they go and are
// made again while the walk goes on. Whatever the bytes: the names a directory lists are
// unique there, and each resolves to what the listing says of it; a version reads (in
// one piece, and in pieces of another size, short only at its end) or answers EIO; the
// bytes it reads lie in data records whose header and payload checksums hold (found in
// the image by the harness, not by the volume's index), and are the bytes locate names.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/crc32c.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/memory_directory.h"
#include "tools/voltool/mount/host_view.h"
#include "volume/format.h"

namespace {

using common::loadU32;

// Whether bytes [at, at + length) of `image` lie in the payload of a data record of the
// volume whose checksums hold: a header found before them, of the volume's tag.
bool checksummed(const std::vector<uint8_t>& image, uint64_t at, uint64_t length) {
    using namespace volume;
    if (image.size() < kHeaderSize || at < kHeaderSize || at + length > image.size()) return false;
    const uint32_t tag = loadU32(&image[kTagAt]);
    const uint64_t lowest =
        at > kHeaderSize + kMaxDataPayload ? at - kHeaderSize - kMaxDataPayload : 0;
    for (uint64_t r = at - kHeaderSize + 1; r-- > lowest;) {
        const uint8_t* h = &image[r];
        if (loadU32(h + kMagicAt) != kRecordMagic || loadU32(h + kTagAt) != tag ||
            common::loadU16(h + kTypeAt) != static_cast<uint16_t>(RecordType::Data))
            continue;
        const uint32_t payload = loadU32(h + kLengthAt);
        if (r + kHeaderSize + payload < at + length || r + kHeaderSize + payload > image.size())
            continue;
        if (common::maskCrc(common::crc32c(0, {h + kCoveredFrom, kHeaderSize - kCoveredFrom})) !=
            loadU32(h + kHeaderCrcAt))
            continue;
        if (common::maskCrc(common::crc32c(0, {h + kHeaderSize, payload})) ==
            loadU32(h + kPayloadCrcAt))
            return true;
    }
    return false;
}

class Walk {
  public:
    Walk(voltool::HostView& view, const std::vector<uint8_t>& image) : view_(view), image_(image) {}

    void directory(const std::string& path, size_t depth) {
        const voltool::ViewDirectory* d = nullptr;
        int error = view_.directory(path, d);
        FUZZ_CHECK(error == 0 || error == -EIO, path + ": " + std::strerror(-error));
        if (error != 0) return;
        // Copied out: what the view answers holds only until its next call.
        std::vector<voltool::ViewEntry> entries;
        for (size_t i = 0; i < d->size(); ++i) entries.push_back(d->at(i));
        std::vector<std::string> names;
        for (const voltool::ViewEntry& e : entries) names.push_back(e.name);
        std::sort(names.begin(), names.end());
        FUZZ_CHECK(std::adjacent_find(names.begin(), names.end()) == names.end(),
                   path + ": a name listed twice");
        const std::string prefix = path == "/" ? "/" : path + "/";
        for (const voltool::ViewEntry& e : entries) {
            const std::string at = prefix + e.name;
            const voltool::ViewEntry* found = nullptr;
            FUZZ_CHECK(view_.entry(at, found) == 0, at + ": listed, but not found");
            FUZZ_CHECK(found->name == e.name && found->directory == e.directory &&
                           found->version == e.version && found->size == e.size &&
                           found->time == e.time && found->date == e.date &&
                           found->complete == e.complete,
                       at + ": found as another entry than listed");
            if (e.directory) {
                FUZZ_CHECK(e.name.find(';') == std::string::npos, at + ": a directory's name");
                if (depth < 64) directory(at, depth + 1);
            } else {
                file(at, e);
            }
        }
    }

  private:
    void file(const std::string& at, const voltool::ViewEntry& e) {
        const voltool::ViewEntry* inside = nullptr;
        FUZZ_CHECK(view_.entry(at + "/X", inside) == -ENOTDIR, at + "/X: not ENOTDIR");
        voltool::ViewVersion v;
        FUZZ_CHECK(view_.version(at, v) == 0 && v.version == e.version,
                   at + ": no version, or another");
        const size_t semicolon = e.name.find(';');
        if (semicolon != std::string::npos)
            FUZZ_CHECK(e.name.substr(semicolon + 1) == std::to_string(e.version),
                       at + ": the name's number is not its version's");
        else
            FUZZ_CHECK(e.complete, at + ": the plain name of an incomplete version");
        const std::string status = view_.status(v, e);
        if (e.cutByDamage) {
            // What damage may have cut short is never served, nor located, as a short file.
            FUZZ_CHECK(status == "damaged" && !e.complete && v.cutByDamage,
                       at + ": cut by damage, yet status " + status);
            std::vector<uint8_t> some(size_t{e.size} + 1);
            std::vector<volume::Volume::ImagePiece> pieces;
            FUZZ_CHECK(view_.read(v, 0, some) == -EIO && view_.locate(v, 0, e.size, pieces) == -EIO,
                       at + ": cut by damage, yet read");
            return;
        }
        FUZZ_CHECK(status == (e.complete ? "complete" : "incomplete") ||
                       (status == "shared" && e.complete),
                   at + ": status " + status);
        if (status == "shared") {
            auto source = view_.source(v);
            FUZZ_CHECK(source && source->front() == '/', at + ": shared, from nowhere");
        }

        // In one piece, with room to spare: the whole version, or EIO.
        std::vector<uint8_t> whole(size_t{e.size} + 1);
        const long count = view_.read(v, 0, whole);
        FUZZ_CHECK(
            count == -EIO || count == static_cast<long>(e.size),
            at + ": a read of " + std::to_string(count) + " bytes of " + std::to_string(e.size));
        if (count > 0) located(at, v, 0, {whole.data(), static_cast<size_t>(count)});
        // In pieces of another size: each is the whole one's bytes, or EIO where that was.
        const size_t piece = 1 + (e.size + image_.size()) % 700;
        std::vector<uint8_t> part(piece);
        for (uint64_t offset = 0; offset <= e.size; offset += piece) {
            const long n = view_.read(v, offset, part);
            const long expected = static_cast<long>(std::min<uint64_t>(piece, e.size - offset));
            FUZZ_CHECK(n == expected || (n == -EIO && count == -EIO),
                       at + ": a read at " + std::to_string(offset) + " gave " + std::to_string(n));
            if (n <= 0) continue;
            if (count >= 0)
                FUZZ_CHECK(std::equal(part.begin(), part.begin() + n, whole.begin() + offset),
                           at + ": a piece unlike the whole at " + std::to_string(offset));
            located(at, v, offset, {part.data(), static_cast<size_t>(n)});
        }
        FUZZ_CHECK(view_.read(v, uint64_t{e.size} + 1, part) == 0, at + ": a read past the end");
    }

    // Where the bytes just read lie in the image: there, and checksummed there.
    void located(const std::string& at, const voltool::ViewVersion& v, uint64_t offset,
                 std::span<const uint8_t> bytes) {
        std::vector<volume::Volume::ImagePiece> pieces;
        FUZZ_CHECK(view_.locate(v, offset, bytes.size(), pieces) == 0,
                   at + ": read at " + std::to_string(offset) + ", but not located");
        size_t done = 0;
        for (const volume::Volume::ImagePiece& p : pieces) {
            FUZZ_CHECK(p.offset + p.length <= image_.size() && done + p.length <= bytes.size() &&
                           std::equal(bytes.begin() + done, bytes.begin() + done + p.length,
                                      image_.begin() + static_cast<ptrdiff_t>(p.offset)),
                       at + ": read bytes unlike the image's at " + std::to_string(p.offset));
            FUZZ_CHECK(checksummed(image_, p.offset, p.length),
                       at + ": bytes served from offset " + std::to_string(p.offset) +
                           " that no data record's checksums vouch for");
            done += p.length;
        }
        FUZZ_CHECK(done == bytes.size(), at + ": located " + std::to_string(done) + " of " +
                                             std::to_string(bytes.size()) + " bytes");
    }

    voltool::HostView& view_;
    const std::vector<uint8_t>& image_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzing::scratchPath("fuzz-host-view").string() + ".img";
    const std::vector<uint8_t> image(data, data + size);
    FUZZ_CHECK(fuzzing::writeWhole(path, data, size), "the image file could not be written");
    std::unique_ptr<volume::Storage> storage;
    volume::Status status = volume::openFileStorage(path, false, true, storage);
    FUZZ_CHECK(storage != nullptr, "the image file did not open: " + status.message());
    auto vol = volume::Volume::mount(std::move(storage), 0, status);
    if (!vol || !vol->initialised()) return 0;  // the mount refuses these
    voltool::HostView view(std::move(vol), 0);
    view.limitListings(12);
    Walk(view, image).directory("/", 0);
    return 0;
}
