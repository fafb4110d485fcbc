// A reader of ISO 9660 images as a system reads them, written apart from the writer
// (tools/iso9660) so that it holds the written records to the standard and not to the
// writer's own idea of them: the volume descriptors, both path tables, every directory
// record of the primary tree with its Rock Ridge entries, and the Joliet tree. Anything
// out of place is refused with where and why; what reads is the trees as a reader
// finds them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/byte_order.h"

namespace fuzzing::iso {

// Walks an ISO 9660 image held in memory and refuses it at the first broken rule. read() finds the
// two descriptors from sector 16 on, then handles the primary and the Joliet tree alike: the
// root's record, the directories breadth first into Tree::directories, and last the path tables,
// compared with that list by position. The byte ranges met on the way are noted as claims, and
// they are sorted and tested for overlap once both trees are read. A failure leaves its message in
// why_ and travels up as false through the callers. data() leans on the bounds checked during
// read(), so it is for entries of an image that read() accepted.
constexpr uint32_t kSector = 2048;

using Date = std::array<uint8_t, 7>;

// In the Joliet tree the Rock Ridge fields keep their defaults, since record() returns there
// before rockRidge() is called. The date is kept as raw bytes, to be compared byte for byte.
struct Entry {
    std::string identifier;  // as recorded (UCS-2 in the Joliet tree)
    bool directory = false;
    uint32_t extent = 0, length = 0;
    Date date{};
    // Rock Ridge, in the primary tree: the exact name, the mode and links, the dates.
    std::string name;
    uint32_t mode = 0, links = 0;
    // Set by tree() for directories. It stays 0 for files, and 0 is also the root's place, so look
    // at `directory` before following it.
    size_t child = 0;  // a directory's place in Tree::directories
};

struct Directory {
    uint32_t extent = 0, length = 0;
    size_t parent = 0;           // its place in Tree::directories (the root is its own)
    std::string identifier;      // as its parent records it; "\0" for the root
    Date date{};                 // of its "." record
    std::vector<Entry> entries;  // without "." and ".."
};

struct Tree {
    std::string volumeId;                // the descriptor's field, as recorded
    std::vector<Directory> directories;  // [0] the root, then as the path table lists them
};

struct Image {
    uint32_t sectors = 0;
    Tree primary, joliet;
};

class Reader {
  public:
    // Keeps a reference, not a copy: the vector must outlive the reader and stay unchanged while
    // it is used.
    explicit Reader(const std::vector<uint8_t>& image) : image_(image) {}

    // The image's trees; false with `why` at the first thing out of place.
    bool read(Image& out, std::string& why) {
        // Both are cleared so that one reader can read again. After a failure `out` may hold part
        // of a tree.
        why_.clear();
        claims_.clear();
        if (readImage(out)) return true;
        why = why_;
        return false;
    }

    // The data of the file `e` (its length within the image, as read() checked).
    std::span<const uint8_t> data(const Entry& e) const {
        // The offset is taken in 64 bits, since a 32-bit sector number times 2048 can pass 4 GiB.
        // subspan() checks nothing itself; record() has held extent and length to the image.
        return std::span(image_).subspan(uint64_t{e.extent} * kSector, e.length);
    }

  private:
    bool readImage(Image& out) {
        // 19 sectors are the 16 of the system area and the three descriptors, 38912 bytes in all.
        if (image_.size() % kSector != 0 || image_.size() < 19 * kSector)
            return fail("an image of " + std::to_string(image_.size()) + " bytes");
        out.sectors = static_cast<uint32_t>(image_.size() / kSector);
        // 0 can stand for "not found", as the search starts at sector 16.
        size_t primary = 0, joliet = 0;
        // One primary, one Joliet and the ending descriptor are accepted, the first two in either
        // order, and a repeat falls through to the refusal. So when both were found the end stands
        // at sector 18, which is why three sectors are claimed below.
        for (size_t s = 16;; ++s) {
            if (s >= out.sectors) return fail("no descriptor ends the set");
            const uint8_t* d = sector(s);
            if (std::string(d + 1, d + 6) != "CD001" || d[6] != 1)
                return fail("sector " + std::to_string(s) + " is no volume descriptor");
            if (d[0] == 255) break;
            if (d[0] == 1 && !primary)
                primary = s;
            else if (d[0] == 2 && std::string(d + 88, d + 91) == "%/E" && !joliet)
                joliet = s;
            else
                return fail("an unexpected descriptor of type " + std::to_string(d[0]));
        }
        if (!primary || !joliet) return fail("the primary or the Joliet descriptor is missing");
        claim(0, 16 * kSector, "the system area");
        claim(16 * kSector, 3 * kSector, "the descriptors");
        // The order matters: claimed() can judge overlaps between the trees only after both have
        // put in their claims.
        return tree(sector(primary), false, out.primary) &&
               tree(sector(joliet), true, out.joliet) && claimed();
    }

    const uint8_t* sector(size_t s) const { return image_.data() + s * kSector; }

    bool fail(const std::string& why) {
        // The first message wins, as it is the most exact. When both32() finds a field of a CE
        // entry differing, its caller also fails with a broader text, which is dropped here.
        if (why_.empty()) why_ = why;
        return false;
    }

    static uint32_t le16(const uint8_t* p) { return common::loadU16(p); }
    static uint32_t be16(const uint8_t* p) { return p[1] | p[0] << 8; }
    static uint32_t le32(const uint8_t* p) { return common::loadU32(p); }
    static uint32_t be32(const uint8_t* p) {
        // The top byte is widened to unsigned before the shift; as an int, a byte of 0x80 or more
        // would not fit after 24 places.
        return p[3] | p[2] << 8 | p[1] << 16 | static_cast<uint32_t>(p[0]) << 24;
    }
    // A field recorded in both byte orders; false when they differ.
    bool both16(const uint8_t* p, uint32_t& v, const char* what) {
        // The little-endian copy comes first. A block size of 2048 is recorded as 00 08 08 00:
        // both halves give 2048. `v` is set even when the check fails.
        v = le16(p);
        return v == be16(p + 2) || fail(std::string(what) + ": the byte orders differ");
    }
    bool both32(const uint8_t* p, uint32_t& v, const char* what) {
        v = le32(p);
        return v == be32(p + 4) || fail(std::string(what) + ": the byte orders differ");
    }

    // `what` is kept as a bare pointer until claimed() runs, so pass string literals or text that
    // lives as long.
    struct Claim {
        uint64_t at, size;
        const char* what;
        bool data;
    };

    // Bytes [at, at + size) belong to `what`: nothing else may hold them, but a file whose
    // data another version shares, which is claimed again whole and alike.
    void claim(uint64_t at, uint64_t size, const char* what, bool data = false) {
        // An empty range holds no bytes. Kept, it could be reported as an overlap merely for
        // starting inside another range or at the same place.
        if (size == 0) return;
        claims_.push_back({at, size, what, data});
    }
    static std::string described(const Claim& c) {
        return std::string(c.what) + " at sector " + std::to_string(c.at / kSector);
    }
    bool claimed() {
        // Once sorted by start, comparing neighbours is enough: if none of them overlap, no two
        // claims do. Claims that share data are equal ranges, so the next comparison loses nothing
        // by passing over one.
        std::sort(claims_.begin(), claims_.end(),
                  [](const Claim& a, const Claim& b) { return a.at < b.at; });
        for (size_t i = 1; i < claims_.size(); ++i) {
            const Claim &a = claims_[i - 1], &b = claims_[i];
            bool shared = a.data && b.data && a.at == b.at && a.size == b.size;
            if (a.at + a.size > b.at && !shared)
                return fail(described(a) + " overlaps " + described(b));
        }
        for (const Claim& c : claims_)
            if (c.at + c.size > image_.size()) return fail(described(c) + " runs past the image");
        return true;
    }

    // The walk must come before the path tables, because pathTable() checks record n against the
    // directory the walk put at place n.
    bool tree(const uint8_t* d, bool joliet, Tree& out) {
        const char* kind = joliet ? "the Joliet descriptor" : "the primary descriptor";
        uint32_t sectors, blockSize, setSize, sequence, tableSize;
        if (!both32(d + 80, sectors, kind) || !both16(d + 120, setSize, kind) ||
            !both16(d + 124, sequence, kind) || !both16(d + 128, blockSize, kind) ||
            !both32(d + 132, tableSize, kind))
            return false;
        // The recorded size must be the whole image, so sectors added after the volume are refused
        // too.
        if (uint64_t{sectors} * kSector != image_.size() || blockSize != kSector || setSize != 1 ||
            sequence != 1 || d[881] != 1)
            return fail(std::string(kind) + ": the volume's size, block size or set is wrong");
        out.volumeId.assign(d + 40, d + 72);
        // Dates: 16 digits and the offset.
        for (size_t at : {813u, 830u})
            for (size_t i = 0; i < 16; ++i)
                if (d[at + i] < '0' || d[at + i] > '9') return fail(std::string(kind) + ": a date");
        Entry root;
        size_t length;
        // The descriptor's copy of the root's record carries no System Use.
        if (!record(d + 156, 34, true, root, length, false)) return false;
        if (length != 34 || root.identifier != std::string(1, '\0') || !root.directory)
            return fail(std::string(kind) + ": the root's record");
        out.directories.clear();
        // The date and the entries are left empty here; directory() fills them when the walk
        // reaches this place. The root is its own parent, so its ".." must point back to itself.
        out.directories.push_back({root.extent, root.length, 0, root.identifier, {}, {}});
        // Without this set, a directory that points to one of its ancestors would keep the walk
        // going round.
        std::set<uint32_t> seen{root.extent};
        // Level by level, as the path table lists them.
        for (size_t next = 0; next < out.directories.size(); ++next) {
            if (!directory(out, next, joliet, next == 0)) return false;
            // The push_back below may move the whole list. The loop survives it because a moved
            // Directory hands over its entries' buffer; if Directory lost its non-throwing move,
            // the elements would be copied and this loop left on freed memory.
            for (Entry& e : out.directories[next].entries) {
                if (!e.directory) continue;
                if (!seen.insert(e.extent).second)
                    return fail("a directory's extent is reached twice: " +
                                std::to_string(e.extent));
                // Taken before the push_back, when the size is still the place the new directory
                // is about to get.
                e.child = out.directories.size();
                out.directories.push_back({e.extent, e.length, next, e.identifier, {}, {}});
            }
        }
        // These fields are recorded in one byte order each: the L table's place little-endian, the
        // M table's big-endian. Both tables share the one size.
        uint32_t l = le32(d + 140), m = be32(d + 148);
        if (le32(d + 144) != 0 || be32(d + 152) != 0)
            return fail(std::string(kind) + ": optional path tables");
        return pathTable(out, l, tableSize, false, kind) &&
               pathTable(out, m, tableSize, true, kind);
    }

    // The path table at `at`: one record a directory, in their order, each naming its
    // extent and its parent's number.
    bool pathTable(const Tree& t, uint32_t at, uint32_t size, bool bigEndian, const char* kind) {
        std::string what =
            std::string(kind) + (bigEndian ? ": the M path table" : ": the L path table");
        if (uint64_t{at} * kSector + size > image_.size())
            return fail(what + " runs past the image");
        // The claim is rounded up to whole sectors: a table of 10 bytes claims 2048.
        claim(uint64_t{at} * kSector, (uint64_t{size} + kSector - 1) / kSector * kSector,
              bigEndian ? "an M path table" : "an L path table");
        const uint8_t* p = sector(at);
        size_t pos = 0, n = 0;
        uint32_t lastParent = 0;
        while (pos < size) {
            // Tested before anything is read: the eight fixed bytes must fit in the table, and
            // t.directories[n] must exist.
            if (n >= t.directories.size() || pos + 8 > size) return fail(what + ": more records");
            size_t idLength = p[pos];
            uint32_t extent = bigEndian ? be32(p + pos + 2) : le32(p + pos + 2);
            uint32_t parent = bigEndian ? be16(p + pos + 6) : le16(p + pos + 6);
            // The identifier is cut at the table's end, so a false length reads nothing beyond it.
            // A cut identifier might still match its directory's, but `pos` then passes `size` and
            // the check after the loop refuses it.
            std::string id(p + pos + 8, p + pos + 8 + std::min<size_t>(idLength, size - pos - 8));
            const Directory& dir = t.directories[n];
            // Path table numbers start at 1 and places in the list at 0, hence the + 1. The root,
            // whose parent is place 0, records parent 1, itself.
            if (idLength == 0 || p[pos + 1] != 0 || extent != dir.extent ||
                parent != dir.parent + 1 || id != dir.identifier)
                return fail(what + ": record " + std::to_string(n) + " is not its directory's");
            if (parent < lastParent) return fail(what + ": parents out of order");
            lastParent = parent;
            // An odd identifier is followed by a padding byte: the root's record takes 8 + 1 + 1 =
            // 10 bytes, one with a four-byte identifier 12.
            pos += 8 + idLength + idLength % 2;
            ++n;
        }
        if (pos != size || n != t.directories.size())
            return fail(what + ": " + std::to_string(n) + " records for " +
                        std::to_string(t.directories.size()) + " directories");
        return true;
    }

    // The records of directory `index`: "." and ".." first, none across a sector, the
    // rest in order.
    bool directory(Tree& t, size_t index, bool joliet, bool root) {
        // This reference and `parent` below hold because nothing is appended to the list during
        // the call; tree() appends between calls.
        Directory& dir = t.directories[index];
        auto what = [&dir] { return "the directory at sector " + std::to_string(dir.extent); };
        // The bounds are settled here, before `base` is read. For directories record() leaves this
        // check to this method.
        if (dir.length == 0 || dir.length % kSector != 0 ||
            uint64_t{dir.extent} * kSector + dir.length > image_.size())
            return fail(what() + ": its length " + std::to_string(dir.length));
        claim(uint64_t{dir.extent} * kSector, dir.length, "a directory");
        const uint8_t* base = sector(dir.extent);
        std::vector<Entry> all;
        for (size_t at = 0; at < dir.length;) {
            // No record has length 0, so a zero here means that the sector has no more. From 2000
            // the loop runs to 2048, where the next record may start; a sector without records
            // passes as well.
            if (base[at] == 0) {  // the rest of the sector is padding
                for (size_t end = (at / kSector + 1) * kSector; at < end; ++at)
                    if (base[at] != 0) return fail(what() + ": bytes after the sector's records");
                continue;
            }
            // A record may use only what is left of its sector, so record() refuses one that would
            // cross into the next.
            size_t room = kSector - at % kSector, length;
            Entry e;
            // `all` is empty only at the first record, so the last argument is true for the root's
            // "." alone.
            if (!record(base + at, room, joliet, e, length, root && all.empty())) return false;
            all.push_back(std::move(e));
            at += length;
        }
        if (all.size() < 2 || all[0].identifier != std::string(1, '\0') ||
            all[1].identifier != std::string(1, '\1') || !all[0].directory || !all[1].directory)
            return fail(what() + ": no \".\" and \"..\" first");
        const Directory& parent = t.directories[dir.parent];
        if (all[0].extent != dir.extent || all[0].length != dir.length ||
            all[1].extent != parent.extent || all[1].length != parent.length)
            return fail(what() + ": \".\" or \"..\" points elsewhere");
        dir.date = all[0].date;
        if (!joliet) {
            // Links as Unix counts them: the directory's own name, its ".", and the ".." of each
            // subdirectory. With three subdirectories that is 5.
            uint32_t subdirectories = 0;
            for (size_t i = 2; i < all.size(); ++i) subdirectories += all[i].directory;
            if (all[0].mode != 040555 || all[0].links != 2 + subdirectories)
                return fail(what() + ": \".\" has mode " + std::to_string(all[0].mode) + ", " +
                            std::to_string(all[0].links) + " links");
        }
        // "." and ".." are dropped before the order is checked, which is why the message below
        // adds 2 to give the record's place in the directory.
        all.erase(all.begin(), all.begin() + 2);
        dir.entries = std::move(all);
        for (size_t i = 0; i < dir.entries.size(); ++i) {
            const Entry& e = dir.entries[i];
            if (e.identifier == std::string(1, '\0') || e.identifier == std::string(1, '\1'))
                return fail(what() + ": a third \".\" or \"..\"");
            // before() is strict, so two records of equal name, extension and version are refused
            // here as well.
            if (i > 0 && !before(dir.entries[i - 1], e, joliet))
                return fail(what() + ": out of order at record " + std::to_string(i + 2) + ", " +
                            shown(dir.entries[i - 1].identifier) + " before " +
                            shown(e.identifier));
        }
        return true;
    }

    // One directory record in `room` bytes; its Rock Ridge entries in the primary tree
    // (the root's "." opening with SP and pointing to the ER entry).
    bool record(const uint8_t* r, size_t room, bool joliet, Entry& e, size_t& length,
                bool rootDot) {
        length = r[0];
        // 33 fixed bytes and at least one of identifier make 34. This check also covers the fixed
        // offsets read below.
        if (length < 34 || length > room || length % 2)
            return fail("a record of " + std::to_string(length) + " bytes in " +
                        std::to_string(room));
        size_t idLength = r[32];
        // An even identifier gets a padding byte, so that System Use starts at an even offset: 33
        // + 1 = 34 for one byte, 33 + 12 + 1 = 46 for twelve.
        size_t systemUse = 33 + idLength + (idLength % 2 == 0);
        if (idLength == 0 || systemUse > length) return fail("an identifier past its record");
        uint32_t sequence;
        // The directory bit is the one flag allowed. A file continued in a further record is thus
        // refused, and an entry's extent and length cover all its data.
        if (r[1] != 0 || r[26] != 0 || r[27] != 0 || (r[25] & ~0x02) != 0)
            return fail("a record's attributes, interleaving or flags");
        if (!both32(r + 2, e.extent, "an extent") || !both32(r + 10, e.length, "a length") ||
            !both16(r + 28, sequence, "a volume sequence number"))
            return false;
        if (sequence != 1) return fail("a record on another volume of the set");
        std::copy(r + 18, r + 25, e.date.begin());
        e.directory = r[25] & 0x02;
        e.identifier.assign(r + 33, r + 33 + idLength);
        if (idLength % 2 == 0 && r[33 + idLength] != 0) return fail("the identifier's padding");
        if (!e.directory && uint64_t{e.extent} * kSector + e.length > image_.size())
            return fail("a file's data past the image");
        // Marked as data because the primary and the Joliet tree each claim the same file, besides
        // versions that share an extent. Directories are claimed unmarked, so the two trees must
        // keep theirs apart. An empty file claims nothing.
        if (!e.directory && e.length > 0)
            claim(uint64_t{e.extent} * kSector, (e.length + kSector - 1) / kSector * kSector,
                  "a file's data", true);
        if (joliet) {
            // `systemUse` is even for any identifier length (34 for one byte, 38 for four), so the
            // record must end exactly there.
            if (length != systemUse + (systemUse % 2)) return fail("System Use in the Joliet tree");
            // Names are two-byte units; the length 1 lets "." and ".." through.
            return idLength == 1 || idLength % 2 == 0 || fail("a Joliet identifier of odd length");
        }
        return rockRidge(r + systemUse, r + length, e, rootDot);
    }

    // Steps through entries that each open with a two-byte signature, a length and a version, and
    // notes which were seen. What must be present is judged after the loop, so apart from SP the
    // order is free.
    bool rockRidge(const uint8_t* p, const uint8_t* end, Entry& e, bool rootDot) {
        bool px = false, tf = false, sp = false;
        bool dot = e.identifier == std::string(1, '\0') || e.identifier == std::string(1, '\1');
        for (bool first = true; end - p >= 4; first = false) {
            size_t n = p[2];
            // A length under 4 would not carry the loop past the entry's own header, and 0 would
            // hold it in place for ever.
            if (n < 4 || n > static_cast<size_t>(end - p) || p[3] != 1)
                return fail("a System Use entry of " + std::to_string(n) + " bytes");
            std::string signature(p, p + 2);
            if (signature == "SP") {
                // The last byte tells readers how many bytes to skip before System Use in other
                // records; it must be 0, as this reader skips none.
                if (!first || !rootDot || n != 7 || p[4] != 0xBE || p[5] != 0xEF || p[6] != 0)
                    return fail("an SP entry out of place");
                sp = true;
            } else if (signature == "CE") {
                // 28 bytes are the header and three fields in both byte orders, 4 + 3 * 8.
                uint32_t at, offset, size;
                if (n != 28 || !rootDot || !both32(p + 4, at, "CE") ||
                    !both32(p + 12, offset, "CE") || !both32(p + 20, size, "CE"))
                    return fail("a CE entry out of place");
                if (!extensionReference(at, offset, size)) return false;
            } else if (signature == "PX") {
                // 36 bytes are the header and four fields of 8. The last two, the owner and the
                // group, are not looked at.
                if (n != 36 || !both32(p + 4, e.mode, "PX") || !both32(p + 12, e.links, "PX"))
                    return fail("a PX entry");
                px = true;
            } else if (signature == "TF") {
                // Three dates of 7 bytes follow the five-byte head, at 5, 12 and 19, and end at
                // 26. Each must repeat the record's date.
                if (n != 26 || p[4] != 0x0E) return fail("a TF entry");
                for (size_t i = 0; i < 3; ++i)
                    if (!std::equal(e.date.begin(), e.date.end(), p + 5 + 7 * i))
                        return fail("a TF date unlike its record's");
                tf = true;
            } else if (signature == "NM") {
                // A length of 6 is the five-byte head and one character, so an empty name is
                // refused. Flags of 0 mean the name is whole in this entry.
                if (n < 6 || p[4] != 0 || dot) return fail("an NM entry");
                e.name.assign(p + 5, p + n);
            } else {
                return fail("an unknown System Use entry " + signature);
            }
            p += n;
        }
        // One zero byte may remain, to bring the record to an even length.
        if (p != end && (end - p != 1 || *p != 0))
            return fail("bytes after the System Use entries");
        if (!px || !tf || (rootDot && !sp) || (!dot && e.name.empty()))
            return fail("Rock Ridge entries missing from the record of " + e.identifier +
                        (px ? "" : ": no PX") + (tf ? "" : ": no TF") +
                        (rootDot && !sp ? ": no SP" : ""));
        // Read-only modes: a directory's r-xr-xr-x, a file's r--r--r--. The message gives the
        // number in decimal, so 040555 shows as 16749. A directory's links are counted in
        // directory(), on its "." record.
        if (e.mode != (e.directory ? 040555u : 0100444u) || (!e.directory && e.links != 1))
            return fail("a mode of " + std::to_string(e.mode));
        return true;
    }

    bool extensionReference(uint32_t at, uint32_t offset, uint32_t size) {
        if (offset + uint64_t{size} > kSector || uint64_t{at} * kSector + kSector > image_.size())
            return fail("the continuation area lies past its sector");
        // The whole sector is claimed whatever the entry's size, so nothing else may lie in it.
        claim(uint64_t{at} * kSector, kSector, "the continuation area");
        const uint8_t* p = sector(at) + offset;
        // The size is tested first, so that the eight fixed bytes can be read. The identifier is
        // cut at the entry's end, and the three recorded lengths must then add up with those 8 to
        // exactly `size`.
        if (size < 8 || std::string(p, p + 2) != "ER" || p[2] != size || p[3] != 1 ||
            std::string(p + 8, p + 8 + std::min<size_t>(p[4], size - 8)) != "RRIP_1991A" ||
            8u + p[4] + p[5] + p[6] != size)
            return fail("no ER entry naming RRIP_1991A");
        return true;
    }

    // The order of a directory's records: by name, then extension, each as if padded
    // with spaces, then by version, highest first (in the Joliet tree the characters are
    // UCS-2 code units). A directory's identifier is all name.
    struct Key {
        // Views into the identifier of the Entry the key was made from: a key must not outlive it.
        std::string_view name, extension;
        uint32_t version = 0;
    };
    // With width 2 the unit is big-endian and takes the byte at i + 1 too.
    static uint32_t unit(std::string_view s, size_t i, size_t width) {
        return width == 1 ? static_cast<uint8_t>(s[i])
                          : static_cast<uint8_t>(s[i]) << 8 | static_cast<uint8_t>(s[i + 1]);
    }
    static Key keyOf(const Entry& e, size_t width) {
        std::string_view id = e.identifier;
        if (e.directory) return {id, {}, 0};
        // The defaults serve names that lack a part: without ';' the name runs to the end and the
        // version stays 0, and without '.' the extension stays empty. README.TXT;12 has its dot at
        // 6 and its semicolon at 10, giving README, TXT and 12.
        size_t semicolon = id.size(), dot = std::string_view::npos;
        // Stepping by whole units keeps a byte that is half of a UCS-2 character from being taken
        // for ';' or '.'.
        for (size_t i = 0; i + width <= id.size(); i += width) {
            if (unit(id, i, width) == ';') {
                semicolon = i;
                break;
            }
            if (unit(id, i, width) == '.' && dot == std::string_view::npos) dot = i;
        }
        Key k;
        for (size_t i = semicolon + width; i + width <= id.size(); i += width)
            k.version = k.version * 10 + (unit(id, i, width) - '0');
        k.name = id.substr(0, std::min(dot, semicolon));
        if (dot < semicolon) k.extension = id.substr(dot + width, semicolon - dot - width);
        return k;
    }
    // The shorter text counts as filled up with spaces: "AB" comes before "AB!", and "A" equals "A
    // ". A plain string comparison would differ for characters below the space.
    static int padded(std::string_view a, std::string_view b, size_t width) {
        for (size_t i = 0; i < std::max(a.size(), b.size()); i += width) {
            uint32_t x = i < a.size() ? unit(a, i, width) : ' ';
            uint32_t y = i < b.size() ? unit(b, i, width) : ' ';
            if (x != y) return x < y ? -1 : 1;
        }
        return 0;
    }
    static bool before(const Entry& a, const Entry& b, bool joliet) {
        const size_t width = joliet ? 2 : 1;
        Key x = keyOf(a, width), y = keyOf(b, width);
        if (int c = padded(x.name, y.name, width)) return c < 0;
        if (int c = padded(x.extension, y.extension, width)) return c < 0;
        // Higher versions come first: A.TXT;3 stands before A.TXT;1. Equal keys give false both
        // ways, which directory() relies on to refuse duplicates.
        return x.version > y.version;
    }

    // An identifier for a message: its printable bytes, the others in hex.
    static std::string shown(const std::string& identifier) {
        std::string out;
        for (unsigned char c : identifier) {
            if (c == 0) continue;  // the high bytes of UCS-2 text
            // The space is left out of the printable range, so it shows as <20> and cannot be
            // overlooked in a message.
            if (c > 0x20 && c < 0x7F) {
                out += static_cast<char>(c);
            } else {
                const char* hex = "0123456789ABCDEF";
                out += std::string("<") + hex[c >> 4] + hex[c & 15] + ">";
            }
        }
        return "\"" + out + "\"";
    }

    const std::vector<uint8_t>& image_;
    // Gathered across both trees during one read(), then sorted in place by claimed().
    std::vector<Claim> claims_;
    std::string why_;
};

}  // namespace fuzzing::iso
