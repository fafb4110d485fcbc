/*
 * Reads a request packet from the caller's memory, tells its kind from the first byte and the
 * direction, and runs it against the index and the image. controlRequest checks the length and the
 * volume's state, then hands a local copy to eradicate, initialise, shareCopy or versionQuery.
 * Texts named by far pointers are copied into a Text, cleaned by packetPath and, for erasing and
 * copying, resolved to a directory and entry by namedFile. A version search leaves no state in the
 * driver: its cursor sits in the caller's entry area and comes back with the next call.
 */
#include "platform/dos_driver/control_packets.h"

#include <cstring>

#include "common/version_cursor.h"
#include "platform/dos_driver/dos_names.h"
#include "platform/dos_driver/dos_service.h"
#include "platform/dos_driver/driver_io.h"
#include "platform/dos_driver/image_append.h"
#include "platform/dos_driver/resident_index.h"
#include "platform/dos_driver/text_length.h"
#include "platform/dos_driver/volume_format.h"

namespace resident {

namespace {

// Code 1 is an erasure when sent and a version query when received, so a code means nothing
// without the direction.
constexpr uint8_t kEradicateRequest = 1, kInitRequest = 2, kShareCopyRequest = 3;
constexpr uint8_t kVersionQuery = 1;
constexpr uint16_t kEradicateSize = 10, kInitSize = 46, kShareSize = 10, kQuerySize = 30,
                   kEntrySize = 36;
constexpr uint8_t kEraseLatest = 2, kEraseAll = 3;

// VersionQuery fields, and VersionEntry's private bytes then its name.
constexpr uint16_t kSubfunction = 2, kAttributes = 3, kStatus = 4, kCount = 6, kVersion = 8,
                   kIndex = 10, kPathPointer = 12, kPathLength = 16, kEntryPointer = 18,
                   kFileSize = 22, kFileTime = 26, kFileDate = 28;
constexpr uint16_t kEntryName = 16, kEntryNameSize = 20;
static_assert(kEntryName == common::VersionCursor::kBytes, "the name follows the private bytes");
constexpr uint8_t kNextVersion = 3, kNextFile = 2;
constexpr uint8_t kDirectoryAttribute = 0x10, kFileAttribute = 0x20;

// The text plus its NUL, which may stand as far in as index kMaxPathText; length leaves the NUL
// out.
struct Text {
    char text[kMaxPathText + 2];
    uint16_t length = 0;
};

// A NUL-terminated text at a far pointer of the packet (offset word, segment word).
bool pointedText(const uint8_t* pointer, Text& t) {
    // Loaded a byte at a time so that nothing past the NUL is read from the caller. A text of
    // exactly kMaxPathText characters still passes; one more without a NUL fails.
    for (t.length = 0; t.length <= kMaxPathText; ++t.length) {
        callerLoad(load16(pointer + 2), static_cast<uint16_t>(load16(pointer) + t.length),
                   t.text + t.length, 1);
        if (t.text[t.length] == 0) return true;
    }
    return false;
}

// A counted text, cut at a NUL within it.
bool countedText(const uint8_t* pointer, uint16_t length, Text& t) {
    // Checked before the load, since the length comes from the packet and the buffer is fixed.
    // Length 0 gives an empty text.
    if (length > kMaxPathText) return false;
    callerLoad(load16(pointer + 2), load16(pointer), t.text, length);
    t.text[length] = 0;
    t.length = textLength(t.text, length);
    return true;
}

// A packet text: from the root of the driver's drive (the drive letter optional), since
// the driver has no current directory to resolve a relative text against, and guessing
// one could erase the wrong file.
DosError packetPath(const Text& t, PathUse use, CleanPath& path) {
    const char* rest = t.text;
    uint16_t n = t.length;
    // "c:\A.TXT" becomes "\A.TXT" here if C is the served drive; another letter is refused rather
    // than ignored.
    if (n >= 2 && t.text[1] == ':') {
        char c = t.text[0];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != servedDrive()) return kInvalidDrive;
        rest += 2;
        n = static_cast<uint16_t>(n - 2);
    }
    return cleanPath(rest, n, "", use, true, path);
}

// The file a packet text names: an existing name, no wild cards, no directory.
DosError namedFile(const Text& t, CleanPath& path, uint16_t& directory, uint16_t& entry) {
    if (DosError e = packetPath(t, PathUse::File, path); e != kNoError) return e;
    // This also keeps the index count - 1 below from going under zero.
    if (path.count == 0 || path.endsInSeparator) return kAccessDenied;  // the root, a directory
    const char* leaf = path.parts[path.count - 1];
    if (!validName(leaf, textLength(leaf, 12))) return kFileNotFound;
    // Resolves the parents alone; the last part is looked up separately because it may not exist
    // yet.
    if (DosError e = findDirectory(path, static_cast<uint16_t>(path.count - 1), directory);
        e != kNoError)
        return e;
    // A missing file is not an error here: the result is kNoError with entry at kNoEntry. Erasing
    // and the copy's source turn that into kFileNotFound, while a copy's target may be new.
    entry = findEntry(directory, leaf);
    if (entry != kNoEntry && loadEntry(entry).directory) return kAccessDenied;
    return kNoError;
}

DosError eradicate(const uint8_t* packet) {
    uint8_t scope = packet[1];
    if (scope != kEraseLatest && scope != kEraseAll) return kInvalidData;
    Text t;
    if (!countedText(packet + 4, load16(packet + 8), t)) return kPathNotFound;
    CleanPath path;
    uint16_t directory = 0, entry = kNoEntry;
    if (DosError e = namedFile(t, path, directory, entry); e != kNoError) return e;
    // One version can be opened by its suffix, but erasing takes the newest or all.
    if (path.hasSuffix) return kFileNotFound;
    // An entry can remain in the index with no live version left, and then counts as absent.
    if (entry == kNoEntry || loadEntry(entry).liveCount == 0) return kFileNotFound;
    return eraseFile(entry, scope == kEraseAll);
}

DosError initialise(const uint8_t* packet) {
    // The fixed values at offsets 1 and 6 to 25 describe the medium the program expects;
    // this driver has one kind only and takes them as they come.
    char label[20];
    uint16_t n = 0;
    // The label takes bytes 26 to 45, at most 20 characters, so it exactly fills the array and may
    // have no NUL. That is why n is passed along with it.
    for (uint16_t i = 26; i < kInitSize && packet[i] != 0; ++i) {
        char c = static_cast<char>(packet[i]);
        label[n++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (!validLabel(label, n)) return kInvalidData;
    return appendInit(load16(packet + 2), load16(packet + 4), label, n);
}

DosError shareCopy(const uint8_t* packet) {
    bool keepDate = packet[1] != 0;
    Text sourceText, targetText;
    // The packet holds two far pointers, source at 2 and target at 6, each to a NUL-terminated
    // text with no length given.
    if (!pointedText(packet + 2, sourceText) || !pointedText(packet + 6, targetText))
        return kPathNotFound;
    CleanPath source, target;
    uint16_t sourceDirectory = 0, sourceEntry = kNoEntry;
    if (DosError e = namedFile(sourceText, source, sourceDirectory, sourceEntry); e != kNoError)
        return e;
    if (!source.suffixInRange) return kFileNotFound;
    uint16_t targetDirectory = 0, targetEntry = kNoEntry;
    // targetEntry is not used afterwards: the call is made for its checks and for targetDirectory,
    // and shareVersion gets the name itself.
    if (DosError e = namedFile(targetText, target, targetDirectory, targetEntry); e != kNoError)
        return e;
    // The target's new version gets the next number; none can be asked for.
    if (target.hasSuffix) return kAccessDenied;
    if (sourceEntry == kNoEntry) return kFileNotFound;
    uint16_t found = 0;
    // Walks from newest to oldest; version 0 asks for the newest live one. With 5 live, 4 erased
    // and 3 live, asking for 0 finds 5. Asking for 4 passes 5, rejects the erased 4 and stops at
    // 3, so nothing is found.
    for (uint16_t id = loadEntry(sourceEntry).newest; id != 0;) {
        Version v = loadVersion(id);
        // Numbers fall along the chain, so once below the wanted one it cannot follow.
        if (source.version != 0 && v.number < source.version) break;
        if ((v.flags & kLive) && (source.version == 0 || v.number == source.version)) {
            found = id;
            break;
        }
        id = olderVersion(v, id);
    }
    if (found == 0) return kFileNotFound;
    Version v = loadVersion(found);
    Stamp stamp{v.time, v.date};
    if (!keepDate) stamp = clockStamp();
    return shareVersion(found, targetDirectory, target.parts[target.count - 1], stamp.time,
                        stamp.date);
}

// ---- the version search ----

// The search's place, in VersionEntry's private bytes, as the native driver keeps it.
using Cursor = common::VersionCursor;

// Ties a cursor to the path it was made for, so that a continued search with another path or
// pattern is noticed. The drive letter is already gone, so "C:\X" and "\X" hash alike.
uint32_t searchHash(const CleanPath& path) {
    uint32_t h = common::kSearchHashStart;
    for (uint16_t i = 0; i < path.count; ++i) {
        for (uint16_t k = 0; k < 12 && path.parts[i][k]; ++k)
            h = common::searchHashAdd(h, static_cast<uint8_t>(path.parts[i][k]));
        // The separator keeps the part boundaries in the hash: "AB\C" and "A\BC" feed it different
        // bytes.
        h = common::searchHashAdd(h, '\\');
    }
    return h;
}

// The newest live version of a file entry, or 0.
uint16_t newestLive(const Entry& e) {
    for (uint16_t id = e.newest; id != 0;) {
        Version v = loadVersion(id);
        if (v.flags & kLive) return id;
        id = olderVersion(v, id);
    }
    return 0;
}

// The first entry from `from` on that the search takes: a matching name, a directory
// only when the search asks for directories, a file only while it has a version.
bool nextMatch(uint16_t directory, const char* pattern, uint8_t attributes, uint32_t from,
               uint32_t& found) {
    // Entries are taken in index order, which lets a search resume at the last reported index plus
    // 1.
    for (uint32_t i = from; i < indexState().entries; ++i) {
        Entry e = loadEntry(static_cast<uint16_t>(i));
        if (e.parent != directory || (!e.directory && e.liveCount == 0)) continue;
        if (!attributesMatch(e.directory ? kDirectoryAttribute : kFileAttribute, attributes))
            continue;
        char fcb[11];
        fcbName(e.name, fcb);
        if (fcbMatch(pattern, fcb)) {
            found = i;
            return true;
        }
    }
    return false;
}

// Reports a file or directory found by nextMatch in both the query and the entry area, and leaves
// a cursor there for the next call.
void answerEntry(uint8_t* q, uint8_t* entryArea, uint32_t index, uint8_t search, uint32_t hash) {
    Entry e = loadEntry(static_cast<uint16_t>(index));
    Version newest;
    uint16_t count = 0;
    if (!e.directory) {
        uint16_t id = newestLive(e);
        if (id) newest = loadVersion(id);
        count = e.liveCount;
    }
    q[kAttributes] = e.directory ? kDirectoryAttribute : kFileAttribute;
    q[kStatus] = e.directory ? 0 : (newest.flags & kCommitted) ? 0 : 1;
    store16(q + kCount, count);
    // A directory has count 0, so this 1 is what makes versionQuery continue the search when the
    // packet comes back; with both fields 0 it would start again.
    store16(q + kVersion, 1);
    store32(q + kFileSize, e.directory ? 0 : newest.size);
    // A directory has no version chain; its newest and highest fields are reported as its time and
    // date.
    store16(q + kFileTime, e.directory ? e.newest : newest.time);
    store16(q + kFileDate, e.directory ? e.highest : newest.date);
    // Cleared first, so that no tail of a longer earlier name stays behind. At most 12 of the 20
    // bytes are then filled, which leaves a NUL.
    std::memset(entryArea + kEntryName, 0, kEntryNameSize);
    std::memcpy(entryArea + kEntryName, e.name, textLength(e.name, 12));
    // A new cursor, not the loaded one, so the version place reached in the previous file is not
    // carried over to this one.
    Cursor c;
    c.attributes = search;
    c.index = index;
    c.search = hash;
    common::storeVersionCursor(entryArea, c);
}

DosError answerVersion(uint8_t* q, uint8_t* entryArea, Cursor& c, uint16_t directory) {
    // The cursor has been in the caller's memory, so its index is checked before use, and the
    // entry must still have the same parent and name.
    if (c.index >= indexState().entries) return kNoMoreFiles;
    Entry e = loadEntry(static_cast<uint16_t>(c.index));
    if (e.directory || e.parent != directory ||
        std::memcmp(e.name, entryArea + kEntryName, 12) != 0)
        return kNoMoreFiles;
    uint16_t index = load16(q + kIndex);
    uint16_t found = 0;
    // Picks the index-th live version, counted from the newest. With 7 live, 6 erased and 5 live,
    // index 2 gives 5. The flag set here makes a later call with index 0 answer kNoMoreFiles
    // instead of stepping on.
    if (index > 0) {
        c.flags |= Cursor::kIndexed;
        uint16_t place = 0;
        for (uint16_t id = e.newest; id != 0 && !found;) {
            Version v = loadVersion(id);
            if ((v.flags & kLive) && ++place == index) found = id;
            id = olderVersion(v, id);
        }
    } else if (!(c.flags & Cursor::kIndexed)) {
        // The version after the one last reported, newest first: numbers fall along the
        // chain, so an erasure meanwhile cannot make the search skip or repeat one.
        uint16_t id = (c.flags & Cursor::kVersionReported)
                          ? olderVersion(loadVersion(c.lastPlace), c.lastPlace)
                          : e.newest;
        for (; id != 0 && !found;) {
            Version v = loadVersion(id);
            if (v.flags & kLive) found = id;
            id = olderVersion(v, id);
        }
    }
    // The cursor is stored on failure too, so that the kIndexed mark lasts.
    if (!found) {
        common::storeVersionCursor(entryArea, c);
        return kNoMoreFiles;
    }
    Version v = loadVersion(found);
    c.flags |= Cursor::kVersionReported;
    c.lastVersion = v.number;
    c.lastPlace = found;
    common::storeVersionCursor(entryArea, c);
    q[kAttributes] = kFileAttribute;
    q[kStatus] = (v.flags & kCommitted) ? 0 : 1;
    store16(q + kCount, e.liveCount);
    store16(q + kVersion, v.number);
    store32(q + kFileSize, v.size);
    store16(q + kFileTime, v.time);
    store16(q + kFileDate, v.date);
    return kNoError;
}

DosError versionQuery(uint8_t* q) {
    uint8_t subfunction = q[kSubfunction];
    if (subfunction != kNextVersion && subfunction != kNextFile) return kInvalidFunction;
    uint8_t entryArea[kEntrySize];
    const uint16_t entrySegment = load16(q + kEntryPointer + 2),
                   entryOffset = load16(q + kEntryPointer);
    // Loaded before anything is decided because it carries the cursor and the name from the
    // previous answer.
    callerLoad(entrySegment, entryOffset, entryArea, kEntrySize);
    Text t;
    if (!countedText(q + kPathPointer, load16(q + kPathLength), t)) return kPathNotFound;
    CleanPath path;
    if (DosError e = packetPath(t, PathUse::Search, path); e != kNoError) return e;
    if (path.count == 0 || path.endsInSeparator) return kFileNotFound;
    uint16_t directory = 0;
    if (findDirectory(path, static_cast<uint16_t>(path.count - 1), directory) != kNoError)
        return kPathNotFound;
    char pattern[11];
    fcbName(path.parts[path.count - 1], pattern);
    const uint32_t hash = searchHash(path);
    DosError result = kNoError;
    // Count and version both 0 start a new search, whichever subfunction was asked for; the first
    // answer is then a file or directory entry.
    if (load16(q + kCount) == 0 && load16(q + kVersion) == 0) {
        uint32_t first = 0;
        if (!nextMatch(directory, pattern, q[kAttributes], 0, first)) return kFileNotFound;
        answerEntry(q, entryArea, first, q[kAttributes], hash);
    } else {
        // A cursor that cannot be loaded, belongs to another path or has ended gives kNoMoreFiles,
        // and the caller's entry area stays as it was.
        Cursor c;
        if (!common::loadVersionCursor(entryArea, c) || c.search != hash ||
            (c.flags & Cursor::kEnded))
            return kNoMoreFiles;
        if (subfunction == kNextFile) {
            uint32_t next = 0;
            // Matches with the attributes saved in the cursor, since the packet's own attribute
            // byte was overwritten by the previous answer.
            if (!nextMatch(directory, pattern, c.attributes, c.index + 1, next)) {
                c.flags = Cursor::kEnded;
                common::storeVersionCursor(entryArea, c);
                result = kNoMoreFiles;
            } else {
                answerEntry(q, entryArea, next, c.attributes, hash);
            }
        } else {
            result = answerVersion(q, entryArea, c, directory);
        }
    }
    // Reached with kNoMoreFiles as well, so that an ended or indexed search is remembered on the
    // caller's side.
    callerStore(entrySegment, entryOffset, entryArea, kEntrySize);
    return result;
}

}  // namespace

DosError controlRequest(bool receive, uint16_t segment, uint16_t offset, uint16_t length) {
    if (length == 0) return kBadLength;
    // Sized for the initialisation, the longest of the four packets.
    uint8_t packet[kInitSize];
    // Just the code byte is loaded first, as it decides how many bytes the packet must have. A
    // longer length is accepted and the excess not read.
    callerLoad(segment, offset, packet, 1);
    uint8_t code = packet[0];
    uint16_t needed = 0;
    if (receive) {
        if (code != kVersionQuery) return kInvalidFunction;
        needed = kQuerySize;
    } else if (code == kEradicateRequest) {
        needed = kEradicateSize;
    } else if (code == kInitRequest) {
        needed = kInitSize;
    } else if (code == kShareCopyRequest) {
        needed = kShareSize;
    } else {
        return kInvalidFunction;
    }
    if (length < needed) return kBadLength;
    callerLoad(segment, offset, packet, needed);
    // Only an initialisation can be made on a volume that was never initialised.
    const bool ready = indexState().initialised && !volumeState().failed;
    if (!(!receive && code == kInitRequest) && !ready) return kDriveNotReady;
    // The test above lets an initialisation through in any state; this one stops it too on a
    // failed volume.
    if (volumeState().failed) return kDriveNotReady;
    if (receive) {
        DosError e = versionQuery(packet);
        // The query is written back even when it failed; the fields are then as versionQuery left
        // them.
        callerStore(segment, offset, packet, kQuerySize);
        return e;
    }
    if (code == kEradicateRequest) return eradicate(packet);
    if (code == kInitRequest) return initialise(packet);
    return shareCopy(packet);
}

}  // namespace resident
