// Seals and images as voltool seal and verify meet them. The input is a seal's text, a
// line end, five bytes that say what to change (below), and the image's bytes.
// Whatever they are: a seal text read is the seal formatSeal writes back; the verdict on
// the image is one the bytes bear out (intact only where the sealed bytes have the
// seal's digest and records, each place named inside the seal, never a read past the
// image). And of an image that seals (intact, or torn at its end), sealed as seal seals
// it: verify calls it intact; with one sealed byte changed, or cut before the seal's
// end, it names the record holding that byte; after an erasure, it says erased after
// the seal exactly when the erasure zero-filled sealed bytes, else intact.
//   byte 0-1  the offset of the byte to change (within the seal, little-endian)
//   byte 2    what to change it by (exclusive or); 0: zero the payload of its record
//   byte 3    where to cut the image: this many 256ths of the seal's bytes
//   byte 4    the file to erase (in listing order), bit 7: all its versions
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "fuzz/fuzz_check.h"
#include "tests/volume/fault_storage.h"
#include "tools/voltool/seal/seal.h"
#include "tools/voltool/seal/sha256.h"
#include "tools/voltool/seal/verification.h"
#include "volume/check.h"
#include "volume/format.h"

namespace {

using voltool::Seal;
using voltool::SealVerdict;
using Result = SealVerdict::Result;
using Bytes = std::vector<uint8_t>;

const char* named(Result r) {
    switch (r) {
        case Result::Intact:
            return "intact";
        case Result::CountAltered:
            return "count altered";
        case Result::Differs:
            return "differs";
        case Result::ErasedAfterSeal:
            return "erased after the seal";
        case Result::Unplaced:
            return "unplaced";
        case Result::ReadError:
            return "read error";
    }
    return "?";
}

SealVerdict verified(const Bytes& image, const Seal& seal) {
    auto disk = std::make_shared<volume_test::Disk>();
    disk->bytes = image;
    disk->readOnly = true;
    volume_test::FaultStorage storage(disk);
    voltool::SealPasses passes;
    SealVerdict verdict = voltool::verifySeal(storage, seal, passes);
    // The storage fails only a read past the image's end.
    FUZZ_CHECK(verdict.result != Result::ReadError,
               "a read past the image: " + verdict.readFailure);
    FUZZ_CHECK(disk->bytes == image, "verify changed the image");
    return verdict;
}

std::string digestOf(const Bytes& image, uint64_t bytes) {
    voltool::Sha256 sha;
    sha.update({image.data(), static_cast<size_t>(bytes)});
    return sha.hexDigest();
}

// Where the record starting at `start` ends, by its length.
uint64_t recordEnd(const Bytes& image, uint64_t start) {
    return start + volume::kHeaderSize + common::loadU32(&image[start + volume::kLengthAt]);
}

// The records whose headers start before `bytes`, each header whole in the image, by
// their lengths from offset 0; whether the last of them ends at `bytes`.
uint64_t recordsBefore(const Bytes& image, uint64_t bytes, bool& endsThere) {
    uint64_t at = 0, records = 0;
    for (; at < bytes; ++records) {
        if (at + volume::kHeaderSize > image.size()) {
            endsThere = false;
            return records;
        }
        at = recordEnd(image, at);
    }
    endsThere = at == bytes;
    return records;
}

// What any verdict must bear out, whatever the seal and the image.
void checkVerdict(const Bytes& image, const Seal& seal, const SealVerdict& v) {
    const std::string what = std::string(named(v.result)) + ", seal " + voltool::formatSeal(seal);
    const bool digestHolds =
        image.size() >= seal.bytes && digestOf(image, seal.bytes) == seal.sha256;
    FUZZ_CHECK(v.imageBytes == image.size(), what + ": the image's size");
    if (digestHolds) {
        bool endsThere = false;
        const bool counted = recordsBefore(image, seal.bytes, endsThere) == seal.records;
        FUZZ_CHECK(v.result == (counted && endsThere ? Result::Intact : Result::CountAltered),
                   what + ": the digest holds");
        return;
    }
    FUZZ_CHECK(v.result != Result::Intact && v.result != Result::CountAltered,
               what + ": the digest does not hold");
    FUZZ_CHECK((v.result == Result::Differs) == v.difference.has_value(), what);
    FUZZ_CHECK((v.result == Result::ErasedAfterSeal) == (!v.difference && v.erasedRecords > 0),
               what);
    if (v.difference)
        FUZZ_CHECK(
            v.differencePlace.offset < seal.bytes && v.differencePlace.offset <= image.size(),
            what + ": named " + *v.difference);
    if (v.erasedRecords)
        FUZZ_CHECK(v.erasedPlace.offset < seal.bytes && v.erasedPlace.eraseOffset >= seal.bytes &&
                       v.erasedPlace.eraseOffset < image.size(),
                   what + ": " + v.firstErased);
    if (v.result == Result::Unplaced)
        FUZZ_CHECK(image.size() >= seal.bytes, what + ": a shorter image is never unplaced");
}

// Where the record holding byte `at` starts, by the records' lengths from offset 0 (of
// an image that seals, whose records are whole up to the seal's end).
uint64_t recordHolding(const Bytes& image, uint64_t at) {
    uint64_t start = 0;
    for (uint64_t next; start + volume::kHeaderSize <= image.size(); start = next)
        if (at < (next = recordEnd(image, start))) return start;
    return start;
}

// The seal of `image` as voltool seal makes it, when it makes one.
bool sealOf(const Bytes& image, Seal& seal) {
    auto disk = std::make_shared<volume_test::Disk>();
    disk->bytes = image;
    disk->readOnly = true;
    volume_test::FaultStorage storage(disk);
    volume::CheckReport check = volume::checkImage(storage);
    if (check.erasureUnfinished) return false;
    if (check.state != volume::ImageState::Clean && check.state != volume::ImageState::TornTail)
        return false;
    uint64_t end = check.state == volume::ImageState::TornTail ? check.faultOffset : image.size();
    voltool::ChainDigest digest;
    FUZZ_CHECK(voltool::digestChain(storage, end, digest).ok(), "the digest of a sealed image");
    seal = {digest.records, end, digest.sha256};
    return true;
}

// The paths of the files of a volume, in listing order.
void filesOf(volume::Volume& vol, const volume::Path& dir, std::vector<volume::Path>& out) {
    std::vector<volume::EntryInfo> entries;
    if (!vol.list(dir, entries).ok()) return;
    for (const volume::EntryInfo& e : entries) {
        volume::Path p = dir;
        p.push_back(e.name);
        if (e.directory)
            filesOf(vol, p, out);
        else
            out.push_back(p);
    }
}

// The sealed image after the erasure the input asks for; false when there is none.
bool erasedAfterSeal(const Bytes& image, uint8_t choice, Bytes& erased) {
    auto disk = std::make_shared<volume_test::Disk>();
    disk->bytes = image;
    volume::Status status;
    auto vol = volume_test::mountDisk(disk, status);
    if (!vol || vol->readOnly() || !vol->initialised()) return false;
    std::vector<volume::Path> files;
    filesOf(*vol, {}, files);
    if (files.empty()) return false;
    if (!vol->eradicate(files[choice % files.size()], choice & 0x80).ok()) return false;
    vol.reset();
    erased = disk->bytes;
    return true;
}

// Byte `at` of a sealed image changed by `by` (exclusive or), or for 0 the payload of
// its record zeroed as an erasure zeroes one: verify names the record holding it.
void changedByte(const Bytes& image, const Seal& seal, uint64_t at, uint8_t by) {
    Bytes changed = image;
    const uint64_t record = recordHolding(image, at);
    if (by != 0) {
        changed[at] ^= by;
    } else {
        const uint64_t end = std::min<uint64_t>(recordEnd(image, record), seal.bytes);
        std::fill(changed.begin() + static_cast<ptrdiff_t>(record + volume::kHeaderSize),
                  changed.begin() + static_cast<ptrdiff_t>(end), 0);
    }
    SealVerdict v = verified(changed, seal);
    checkVerdict(changed, seal, v);
    FUZZ_CHECK(changed == image ? v.result == Result::Intact
                                : v.result == Result::Differs && v.differencePlace.offset == record,
               "byte " + std::to_string(at) + " changed: " + named(v.result) + " " +
                   v.difference.value_or("") + "; the record holding it starts at " +
                   std::to_string(record));
}

void checkSealedImage(const Bytes& image, const uint8_t* change) {
    Seal seal;
    if (!sealOf(image, seal)) return;
    SealVerdict v = verified(image, seal);
    FUZZ_CHECK(v.result == Result::Intact,
               std::string("its own seal: ") + named(v.result) + " " + v.difference.value_or(""));
    if (seal.bytes == 0) return;

    // The byte the input names, and two more of the image's own choosing, so that the
    // changes reach every record whatever bytes the fuzzer varies.
    uint64_t hash = 14695981039346656037u;
    for (uint8_t b : image) hash = (hash ^ b) * 1099511628211u;
    changedByte(image, seal, (change[0] | change[1] << 8) % seal.bytes, change[2]);
    changedByte(image, seal, hash % seal.bytes, 0);
    changedByte(image, seal, (hash >> 32) % seal.bytes, static_cast<uint8_t>(hash >> 24) | 1);

    const uint64_t cut = seal.bytes * change[3] / 256;
    Bytes shorter(image.begin(), image.begin() + static_cast<ptrdiff_t>(cut));
    v = verified(shorter, seal);
    checkVerdict(shorter, seal, v);
    FUZZ_CHECK(
        v.result == Result::Differs && v.differencePlace.offset == recordHolding(image, cut),
        "cut at " + std::to_string(cut) + ": " + named(v.result) + " " + v.difference.value_or(""));

    Bytes erased;
    if (!erasedAfterSeal(image, change[4], erased)) return;
    v = verified(erased, seal);
    checkVerdict(erased, seal, v);
    const bool zeroFilled = !std::equal(image.begin(), image.begin() + seal.bytes, erased.begin());
    FUZZ_CHECK(v.result == (zeroFilled ? Result::ErasedAfterSeal : Result::Intact),
               std::string("erased after the seal") +
                   (zeroFilled ? ", its bytes zero-filled: " : ": ") + named(v.result) + " " +
                   v.difference.value_or(""));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!voltool::Sha256::available()) return 0;
    const uint8_t* newline = std::find(data, data + size, '\n');
    const std::string text(data, newline);
    const size_t head = static_cast<size_t>(newline - data) + 1;
    uint8_t change[5] = {};
    if (head < size) std::copy_n(data + head, std::min<size_t>(5, size - head), change);
    const Bytes image(data + std::min(size, head + 5), data + size);

    Seal seal;
    if (voltool::parseSeal(text, seal)) {
        FUZZ_CHECK(seal.sha256.size() == 64, "a digest of " + std::to_string(seal.sha256.size()));
        Seal again;
        FUZZ_CHECK(voltool::parseSeal(voltool::formatSeal(seal), again) &&
                       again.records == seal.records && again.bytes == seal.bytes &&
                       again.sha256 == seal.sha256,
                   "read as " + voltool::formatSeal(seal) + ", which reads otherwise: " + text);
        checkVerdict(image, seal, verified(image, seal));
    }
    checkSealedImage(image, change);
    return 0;
}
