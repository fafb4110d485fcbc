/*
 * Keeps a volume's directories, files and versions as rows in table memory, laid out back to back
 * by the limits given to resetIndex, which must run before rows are touched. Rows are reached
 * through tableLoad and tableStore, so a load is a copy and a change counts only once stored back.
 * The apply functions refuse a record that does not follow from the state so far, then update rows
 * and counters. Ids rise one by one, which lets them serve as positions in the tables and maps.
 */
#include "platform/dos_driver/resident_index.h"

#include <cstring>

#include "platform/dos_driver/driver_io.h"
#include "platform/dos_driver/text_length.h"
#include "platform/dos_driver/volume_format.h"

namespace resident {

namespace {

IndexState state;

// Table memory: versions (id 0 unused), entries, the file and directory maps, the
// hash buckets of the entries' names.
uint32_t versionsAt() {
    return 0;
}
uint32_t entriesAt() {
    // One row more than the limit lets an id be its own row number: a limit of 10 makes 11 rows of
    // 24 bytes, so the entries start at 264.
    return versionsAt() + (uint32_t{state.limits.versions} + 1) * sizeof(Version);
}
uint32_t fileMapAt() {
    return entriesAt() + uint32_t{state.limits.entries} * sizeof(Entry);
}
uint32_t directoryMapAt() {
    return fileMapAt() + uint32_t{state.limits.entries} * 2;
}
uint32_t bucketsAt() {
    return directoryMapAt() + (uint32_t{state.limits.directories} + 1) * 2;
}

uint16_t bucketsFor(uint16_t entries) {
    // Doubling from 16 keeps this a power of two, which hashOf's mask needs: 1000 entries give
    // 512, and 4096 is the most.
    uint16_t buckets = 16;
    while (buckets < 4096 && buckets < entries / 2) buckets = static_cast<uint16_t>(buckets * 2);
    return buckets;
}

uint16_t load16At(uint32_t at) {
    uint16_t v = 0;
    tableLoad(at, &v, 2);
    return v;
}
void store16At(uint32_t at, uint16_t v) {
    tableStore(at, &v, 2);
}

uint16_t hashOf(uint16_t parent, const char* name) {
    uint16_t h = parent;
    for (int i = 0; i < kMaxNameLength && name[i]; ++i)
        h = static_cast<uint16_t>((h << 5 | h >> 11) ^ static_cast<uint8_t>(name[i]));
    return static_cast<uint16_t>(h & (state.hashBuckets - 1));
}

// Appends an entry and files it under its name's hash.
bool addEntry(Entry& e) {
    if (state.entries >= state.limits.entries) return false;
    uint16_t bucket = hashOf(e.parent, e.name);
    uint32_t bucketAt = bucketsAt() + uint32_t{bucket} * 2;
    // The new entry goes to the head of its chain, so findEntry meets the newest of equal names
    // first and links point to lower indexes.
    e.nextSameHash = load16At(bucketAt);
    storeEntry(state.entries, e);
    store16At(bucketAt, state.entries);
    ++state.entries;
    return true;
}

// Whether `name` may be made in `parent`: an initialised volume, a known directory, a
// name the volume accepts.
bool placeAllowed(uint32_t parent, const char* name) {
    return state.initialised && parent < state.nextDirectory &&
           validName(name, textLength(name, kMaxNameLength));
}

}  // namespace

IndexState& indexState() {
    return state;
}

IndexLimits withRoomToGrow(IndexLimits counted) {
    // Comparing with the cap less the spare keeps the sum within it: 100 versions become 612,
    // 65100 become 65520.
    auto grow = [](uint16_t n, uint16_t spare) {
        return static_cast<uint16_t>(n > 0xFFF0u - spare ? 0xFFF0u : n + spare);
    };
    counted.versions = grow(counted.versions, 512);
    counted.entries = grow(counted.entries, 256);
    counted.directories = grow(counted.directories, 32);
    return counted;
}

// Must add up to the layout of the offset functions. With 10 versions, 4 entries and 3
// directories: 264 + 4 * 28 + 4 * 2 + 16 * 2 = 416 bytes.
uint32_t tableBytes(const IndexLimits& limits) {
    return (uint32_t{limits.versions} + 1) * sizeof(Version) +
           uint32_t{limits.entries} * (sizeof(Entry) + 2) + (uint32_t{limits.directories} + 1) * 2 +
           uint32_t{bucketsFor(limits.entries)} * 2;
}

void resetIndex(const IndexLimits& limits) {
    state = IndexState{};
    state.limits = limits;
    state.hashBuckets = bucketsFor(limits.entries);
    // Only the buckets need a start value, as findEntry may read any of them; the apply functions
    // test ids against the counters before loading a row. bucketsAt needs the limits set first.
    for (uint16_t b = 0; b < state.hashBuckets; ++b) store16At(bucketsAt() + b * 2u, kNoEntry);
}

Entry loadEntry(uint16_t index) {
    Entry e;
    tableLoad(entriesAt() + uint32_t{index} * sizeof(Entry), &e, sizeof e);
    return e;
}
void storeEntry(uint16_t index, const Entry& entry) {
    tableStore(entriesAt() + uint32_t{index} * sizeof(Entry), &entry, sizeof entry);
}
Version loadVersion(uint16_t id) {
    Version v;
    tableLoad(versionsAt() + uint32_t{id} * sizeof(Version), &v, sizeof v);
    return v;
}
void storeVersion(uint16_t id, const Version& version) {
    tableStore(versionsAt() + uint32_t{id} * sizeof(Version), &version, sizeof version);
}
uint16_t entryOfFile(uint16_t file) {
    return load16At(fileMapAt() + uint32_t{file} * 2);
}
uint16_t entryOfDirectory(uint16_t directory) {
    return load16At(directoryMapAt() + uint32_t{directory} * 2);
}

uint16_t findEntry(uint16_t parent, const char* name) {
    for (uint16_t i = load16At(bucketsAt() + uint32_t{hashOf(parent, name)} * 2); i != kNoEntry;) {
        Entry e = loadEntry(i);
        if (e.parent == parent && std::memcmp(e.name, name, kMaxNameLength) == 0) return i;
        // Older entries only, as they were filed: a walk always ends.
        i = e.nextSameHash < i ? e.nextSameHash : kNoEntry;
    }
    return kNoEntry;
}

bool indexEmpty() {
    // Files whose versions are all erased do not count, but a directory does, as no apply function
    // lowers nextDirectory.
    return state.nextDirectory == 1 && state.liveFiles == 0;
}

bool validName(const char* name, uint16_t length) {
    // dot becomes the length of the part before the first dot, or the whole length without one.
    // REPORT.TXT passes with 6 and 3, while .TXT, NOTES. and an empty name are refused.
    uint16_t dot = 0;
    while (dot < length && name[dot] != '.') ++dot;
    if (dot == 0 || dot > 8) return false;
    if (dot < length && (length - dot - 1 == 0 || length - dot - 1 > 3)) return false;
    for (uint16_t i = 0; i < length; ++i)
        if (i != dot && !volume::nameCharacter(static_cast<uint8_t>(name[i]))) return false;
    return true;
}

bool validLabel(const char* label, uint16_t length) {
    if (length > kMaxLabelLength) return false;
    for (uint16_t i = 0; i < length; ++i)
        if (!volume::labelCharacter(static_cast<uint8_t>(label[i]))) return false;
    return true;
}

bool applyInit(uint16_t time, uint16_t date, const char* label, uint16_t length) {
    if (!validLabel(label, length) || !indexEmpty()) return false;
    state.initialised = true;
    std::memset(state.label, 0, sizeof state.label);
    std::memcpy(state.label, label, length);
    state.initTime = time;
    state.initDate = date;
    return true;
}

bool applyDirectory(uint32_t id, uint32_t parent, uint16_t time, uint16_t date, const char* name) {
    if (id != state.nextDirectory || id > state.limits.directories) return false;
    if (!placeAllowed(parent, name)) return false;
    uint16_t old = findEntry(static_cast<uint16_t>(parent), name);
    Entry previous;
    if (old != kNoEntry) {
        previous = loadEntry(old);
        // A file without live versions may give up its name to a directory; a directory or a file
        // with a live version keeps it.
        if (previous.directory || previous.liveCount) return false;
    }
    Entry e;
    e.parent = static_cast<uint16_t>(parent);
    e.directory = 1;
    std::memcpy(e.name, name, kMaxNameLength);
    e.id = static_cast<uint16_t>(id);
    // A directory has no versions, so these two fields carry its time and date instead.
    e.newest = time;
    e.highest = date;
    uint16_t at = state.entries;
    if (!addEntry(e)) return false;
    if (old != kNoEntry) {
        // Done only after addEntry succeeded, so a full table leaves the old file as it was. From
        // here on applyVersion refuses it new versions.
        previous.displaced = 1;
        storeEntry(old, previous);
    }
    store16At(directoryMapAt() + id * 2, at);
    ++state.nextDirectory;
    return true;
}

bool applyFile(uint32_t id, uint32_t parent, const char* name) {
    if (id != state.nextFile || id >= state.limits.entries) return false;
    if (!placeAllowed(parent, name)) return false;
    if (findEntry(static_cast<uint16_t>(parent), name) != kNoEntry) return false;
    Entry e;
    e.parent = static_cast<uint16_t>(parent);
    std::memcpy(e.name, name, kMaxNameLength);
    e.id = static_cast<uint16_t>(id);
    uint16_t at = state.entries;
    if (!addEntry(e)) return false;
    // Directories take entry rows too, so a file's id and row drift apart: after one directory,
    // the first file sits in row 1.
    store16At(fileMapAt() + id * 2, at);
    ++state.nextFile;
    return true;
}

bool applyVersion(uint32_t id, uint32_t file, uint16_t number, uint16_t time, uint16_t date,
                  uint8_t kind, uint32_t source) {
    if (id != state.nextVersion || id > state.limits.versions) return false;
    if (file >= state.nextFile) return false;
    uint16_t at = entryOfFile(static_cast<uint16_t>(file));
    Entry f = loadEntry(at);
    // Erasing versions does not lower highest, so a number is not used twice in a file; gaps are
    // allowed.
    if (f.displaced || number <= f.highest) return false;
    Version v;
    v.file = static_cast<uint16_t>(file);
    v.number = number;
    v.time = time;
    v.date = date;
    v.flags = kLive;
    if (kind == kShared) {
        if (source == 0 || source >= state.nextVersion) return false;
        Version s = loadVersion(static_cast<uint16_t>(source));
        if (!(s.flags & kLive)) return false;
        // Points at the source's owner, not the source, so sharing never chains: if 2 shares 1 and
        // 3 shares 2, both have owner 1, whose refs is then 3. The owner may itself be erased
        // already while a live version still shares its data.
        v.owner = s.owner;
        v.size = s.size;
        v.flags = static_cast<uint8_t>(v.flags | (s.flags & kCommitted));
        Version owner = loadVersion(s.owner);
        ++owner.refs;
        storeVersion(s.owner, owner);
    } else {
        if (source != 0) return false;
        v.owner = static_cast<uint16_t>(id);
        v.refs = 1;
    }
    v.previous = f.newest;
    storeVersion(static_cast<uint16_t>(id), v);
    f.newest = static_cast<uint16_t>(id);
    f.highest = number;
    if (f.liveCount++ == 0) ++state.liveFiles;
    storeEntry(at, f);
    ++state.nextVersion;
    return true;
}

bool applyData(uint32_t owner, uint32_t recordOffset, uint32_t length) {
    if (owner == 0 || owner >= state.nextVersion) return false;
    Version v = loadVersion(static_cast<uint16_t>(owner));
    if (v.owner != owner || (v.flags & kCommitted) || !(v.flags & kLive)) return false;
    if (v.size + length < v.size) return false;  // past 4 GiB
    // 0 can stand for no data yet, because offset 0 holds the volume record.
    if (v.firstData == 0) v.firstData = recordOffset;
    v.size += length;
    storeVersion(static_cast<uint16_t>(owner), v);
    return true;
}

bool applyCommit(uint32_t version, uint32_t size, uint16_t time, uint16_t date) {
    if (version == 0 || version >= state.nextVersion) return false;
    Version v = loadVersion(static_cast<uint16_t>(version));
    // The recorded size must equal the bytes applied: data records of 512 and 100 need a commit of
    // 612.
    if (v.owner != version || (v.flags & kCommitted) || !(v.flags & kLive) || v.size != size)
        return false;
    v.flags = static_cast<uint8_t>((v.flags | kCommitted) & ~kWriterOpen);
    v.time = time;
    v.date = date;
    storeVersion(static_cast<uint16_t>(version), v);
    return true;
}

bool applyErase(uint32_t version, bool& freed) {
    freed = false;
    if (version == 0 || version >= state.nextVersion) return false;
    Version v = loadVersion(static_cast<uint16_t>(version));
    if (!(v.flags & kLive)) return false;  // also a version named twice
    v.flags = static_cast<uint8_t>(v.flags & ~kLive);
    // Must be stored before the owner is loaded below: for a version that owns its data both are
    // the same row, and an older copy would bring kLive back.
    storeVersion(static_cast<uint16_t>(version), v);
    uint16_t at = entryOfFile(v.file);
    Entry f = loadEntry(at);
    if (--f.liveCount == 0) --state.liveFiles;
    storeEntry(at, f);
    Version owner = loadVersion(v.owner);
    // Erased data lives on while sharers remain: with 2 sharing 1, erasing 1 leaves refs at 1, and
    // erasing 2 then sets freed.
    if (--owner.refs == 0) freed = true;
    storeVersion(v.owner, owner);
    return true;
}

bool notePendingErase(uint32_t sequence, uint32_t offset) {
    if (state.pendingCount == kMaxPendingErasures) return false;
    state.pending[state.pendingCount++] = PendingErase{sequence, offset};
    return true;
}

bool takePendingErase(uint32_t sequence, PendingErase& erase) {
    for (uint16_t i = 0; i < state.pendingCount; ++i) {
        if (state.pending[i].sequence != sequence) continue;
        erase = state.pending[i];
        // The last note fills the gap, so order is not kept: taking A from A, B, C leaves C, B.
        state.pending[i] = state.pending[--state.pendingCount];
        return true;
    }
    return false;
}

}  // namespace resident

// cmake/dos_driver_size_check.cmake counts on these sizes.
static_assert(sizeof(resident::Version) == 24);
static_assert(sizeof(resident::Entry) == 26);
