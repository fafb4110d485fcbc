/*
 * Serves one step of a search for files and their versions, with no state held here between
 * requests. Each request is validated, its path parsed, and a short-lived Query lists the
 * directory anew. From there a request starts a search, moves to the next matching entry, or
 * reports a version of the current file. The place reached is kept as a cursor in the program's
 * own entry block, followed by the entry's name, so the block must come back unaltered with the
 * same search text.
 */
#include "pc/optical/version_enumeration.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/version_cursor.h"
#include "pc/dos/find.h"
#include "pc/optical/control_requests.h"
#include "pc/optical/dos_errors.h"
#include "pc/optical/packet_text.h"

namespace pc::optical {

namespace {

// VersionQuery fields.
constexpr int kSubfunction = 2;
// On the first query these are the attributes to search for; a successful answer overwrites them
// with those of what was found.
constexpr int kAttributes = 3;
constexpr int kStatusFlag = 4;
constexpr int kVersionCount = 6;
constexpr int kVersion = 8;
constexpr int kVersionIndex = 10;
constexpr int kPathPointer = 12;
constexpr int kPathLength = 16;
constexpr int kEntryPointer = 18;
constexpr int kFileSize = 22;
constexpr int kFileTime = 26;
constexpr int kFileDate = 28;
// VersionEntry: the driver's private bytes, then the name.
constexpr int kEntryName = 16;
static_assert(kEntryName == common::VersionCursor::kBytes, "the name follows the private bytes");
constexpr int kEntryNameSize = 20;

constexpr uint8_t kNextVersion = 3;
constexpr uint8_t kNextFile = 2;

constexpr uint8_t kDirectoryAttribute = 0x10;
constexpr uint8_t kFileAttribute = 0x20;

using Cursor = common::VersionCursor;

// Ties a cursor to its search text. Closing each name with a backslash keeps the boundaries in the
// hash, so the directories AB, C and A, BC feed it different characters. Search attributes are not
// included; the cursor carries them itself.
uint32_t searchHash(const PacketPath& path) {
    uint32_t h = common::kSearchHashStart;
    auto add = [&h](const std::string& s) {
        for (unsigned char c : s) h = common::searchHashAdd(h, c);
        h = common::searchHashAdd(h, '\\');
    };
    for (const std::string& part : path.directory) add(part);
    add(path.leaf);
    return h;
}

// The first entry from `from` on that the search takes: a matching name, a directory
// only when the search asks for directories, a file only while it has a version.
std::optional<uint32_t> nextMatch(const std::vector<volume::EntryInfo>& entries,
                                  const FcbName& pattern, uint8_t attributes, size_t from) {
    // The store keeps a directory within 32-bit indices (volume::kMaxDirectoryEntries).
    for (size_t i = from; i < entries.size(); ++i) {
        const volume::EntryInfo& e = entries[i];
        if (!e.directory && e.versionCount == 0) continue;
        if (!attributesMatch(e.directory ? kDirectoryAttribute : kFileAttribute, attributes))
            continue;
        if (fcbMatch(pattern, fcbName(e.name))) return static_cast<uint32_t>(i);
    }
    return std::nullopt;
}

// Works on one request: `q_` and `e_` point straight into the PC's memory, so writes through them
// are the answer itself.
class Query {
  public:
    Query(MountedVolume& volume, uint8_t* query, uint8_t* entry)
        : volume_(volume), q_(query), e_(entry) {}

    DosError run(const PacketPath& path) {
        path_ = path;
        pattern_ = fcbName(path.leaf);
        search_ = searchHash(path);
        const std::vector<volume::EntryInfo>* entries = nullptr;
        if (volume::Status s = volume_.list(path.directory, entries); !s.ok())
            return toDosError(s, DosError::PathNotFound);
        entries_ = entries;

        uint8_t subfunction = q_[kSubfunction];
        // Either subfunction starts a search here, and the entry block is not read, so it may hold
        // anything beforehand.
        if (le16(q_ + kVersionCount) == 0 && le16(q_ + kVersion) == 0) {
            auto first = nextMatch(*entries_, pattern_, q_[kAttributes], 0);
            if (!first) return DosError::FileNotFound;
            return answerEntry(*first, q_[kAttributes]);
        }

        Cursor c;
        // Refuses a block that holds no valid cursor, one left by a different search text, or a
        // search already finished.
        if (!common::loadVersionCursor(e_, c) || c.search != search_ || (c.flags & Cursor::kEnded))
            return DosError::NoMoreFiles;
        if (subfunction == kNextFile) {
            // The attributes come from the cursor because the query's field now holds those of the
            // last answer. Widening the index before adding 1 keeps FFFFFFFFh from wrapping to 0
            // where size_t has 64 bits.
            auto next = nextMatch(*entries_, pattern_, c.attributes, size_t{c.index} + 1);
            if (!next) {
                // Marks the whole search as over: later version queries with this block fail too,
                // not just those for the next file.
                c.flags = Cursor::kEnded;
                common::storeVersionCursor(e_, c);
                return DosError::NoMoreFiles;
            }
            return answerEntry(*next, c.attributes);
        }
        return answerVersion(c);
    }

  private:
    volume::Path fileOf(const volume::EntryInfo& entry) const {
        volume::Path p = path_.directory;
        p.push_back(entry.name);
        return p;
    }

    // The current entry: the one at the cursor's index, or, should the directory have
    // changed under the search, the entry of the same name.
    const volume::EntryInfo* currentEntry(Cursor& c) const {
        // The extra byte ends the text even when the program has filled all 20 bytes of the field.
        char name[kEntryNameSize + 1] = {};
        std::memcpy(name, e_ + kEntryName, kEntryNameSize);
        if (c.index < entries_->size() && (*entries_)[c.index].name == name)
            return &(*entries_)[c.index];
        for (size_t i = 0; i < entries_->size(); ++i) {
            if ((*entries_)[i].name == name) {
                // The caller stores the corrected index with its cursor, so the next file query
                // goes on from the entry's new position.
                c.index = static_cast<uint32_t>(i);
                return &(*entries_)[i];
            }
        }
        return nullptr;
    }

    DosError answerEntry(uint32_t index, uint8_t searchAttributes) {
        const volume::EntryInfo& entry = (*entries_)[index];
        volume::VersionInfo newest;
        uint16_t count = 0;
        if (!entry.directory) {
            const std::vector<volume::VersionInfo>* versions = nullptr;
            if (volume_.versions(fileOf(entry), versions).ok() && !versions->empty()) {
                newest = versions->front();
                count = static_cast<uint16_t>(versions->size());
            }
        }
        q_[kAttributes] = entry.directory ? kDirectoryAttribute : kFileAttribute;
        q_[kStatusFlag] = entry.directory ? 0 : newest.status;
        putLe16(q_ + kVersionCount, count);
        // Makes the next query a continuation even for a directory, whose version count is 0.
        putLe16(q_ + kVersion, 1);
        putLe32(q_ + kFileSize, newest.size);
        putLe16(q_ + kFileTime, entry.directory ? entry.time : newest.time);
        putLe16(q_ + kFileDate, entry.directory ? entry.date : newest.date);
        std::memset(e_ + kEntryName, 0, kEntryNameSize);
        std::memcpy(e_ + kEntryName, entry.name.data(),
                    std::min<size_t>(entry.name.size(), kEntryNameSize - 1));

        // A new cursor replaces the old one, so reported and indexed marks from the previous file
        // do not carry over.
        Cursor c;
        c.attributes = searchAttributes;
        c.index = index;
        c.search = search_;
        common::storeVersionCursor(e_, c);
        return DosError::None;
    }

    // The place of the version after the one last reported, newest first: the next
    // place when the list is as it was, else the newest version older than that one.
    static std::optional<size_t> nextPlace(const Cursor& c,
                                           const std::vector<volume::VersionInfo>& versions) {
        if (!(c.flags & Cursor::kVersionReported)) {
            if (versions.empty()) return std::nullopt;
            return 0;
        }
        if (c.lastPlace < versions.size() && versions[c.lastPlace].number == c.lastVersion) {
            if (size_t{c.lastPlace} + 1 < versions.size()) return size_t{c.lastPlace} + 1;
            return std::nullopt;
        }
        // Relies on the numbers falling. With 5, 4, 2 and version 4 last reported at place 1, the
        // answer is place 2. If version 6 has been added, place 1 holds 5, so this loop finds the
        // first number below 4: version 2, now at place 3.
        for (size_t i = 0; i < versions.size(); ++i) {
            if (versions[i].number < c.lastVersion) return i;
        }
        return std::nullopt;
    }

    DosError answerVersion(Cursor& c) {
        const volume::EntryInfo* entry = currentEntry(c);
        if (!entry || entry->directory) return DosError::NoMoreFiles;
        const std::vector<volume::VersionInfo>* versions = nullptr;
        if (!volume_.versions(fileOf(*entry), versions).ok()) return DosError::NoMoreFiles;

        uint16_t index = le16(q_ + kVersionIndex);
        std::optional<size_t> place;
        if (index > 0) {
            // The mark stays until another entry is answered. For three versions, a program
            // counting 3, 2, 1, 0 gets places 2, 1 and 0, and then the 0 finds the mark and yields
            // no place.
            c.flags |= Cursor::kIndexed;
            if (index <= versions->size()) place = index - 1;
        } else if (!(c.flags & Cursor::kIndexed)) {
            place = nextPlace(c, *versions);
        }
        const volume::VersionInfo* found = place ? &(*versions)[*place] : nullptr;
        if (!found) {
            // Stored on failure as well, so an index beyond the list still marks the cursor as
            // indexed, and a following 0 fails.
            common::storeVersionCursor(e_, c);
            return DosError::NoMoreFiles;
        }
        c.flags |= Cursor::kVersionReported;
        c.lastVersion = found->number;
        c.lastPlace = static_cast<uint16_t>(*place);
        common::storeVersionCursor(e_, c);

        q_[kAttributes] = kFileAttribute;
        q_[kStatusFlag] = found->status;
        putLe16(q_ + kVersionCount, static_cast<uint16_t>(versions->size()));
        putLe16(q_ + kVersion, found->number);
        putLe32(q_ + kFileSize, found->size);
        putLe16(q_ + kFileTime, found->time);
        putLe16(q_ + kFileDate, found->date);
        return DosError::None;
    }

    MountedVolume& volume_;
    uint8_t* q_;
    uint8_t* e_;
    PacketPath path_;
    FcbName pattern_{};
    uint32_t search_ = 0;
    const std::vector<volume::EntryInfo>* entries_ = nullptr;
};

}  // namespace

// Checks the subfunction, the entry block and the path in that order, before any search begins; a
// failure here leaves the program's memory unwritten.
DosError answerVersionQuery(MountedVolume& volume, char letter, uint8_t* query) {
    uint8_t subfunction = query[kSubfunction];
    if (subfunction != kNextVersion && subfunction != kNextFile) return DosError::InvalidFunction;
    uint8_t* entry = memory().at({le16(query + kEntryPointer), le16(query + kEntryPointer + 2)},
                                 kVersionEntrySize);
    if (!entry) return DosError::InvalidData;
    DosResult<std::string> text = readCountedText(
        {le16(query + kPathPointer), le16(query + kPathPointer + 2)}, le16(query + kPathLength));
    if (!text.ok()) return text.error;

    PacketPath path;
    if (DosError e = parsePacketPath(text.value, letter, PathUse::Search, path);
        e != DosError::None)
        return e;
    if (path.leaf.empty()) return DosError::FileNotFound;
    return Query(volume, query, entry).run(path);
}

}  // namespace pc::optical
