/*
 * Answers the INT 21h calls that concern the driver's drive, working on a register frame. serveDos
 * picks a handler by AH; the handler returns false when the path, handle, drive number or search
 * area is not the driver's, and the call then goes on to DOS. Otherwise it puts results or an
 * error code in the frame and returns true. Path calls run through pathOnDrive and cleanPath
 * before they reach the index or the open files. The handlers share the drive letter, the current
 * directory and the last error, which serveDrive sets before the hook goes in.
 */
#include "platform/dos_driver/dos_service.h"

#include <cstring>

#include "platform/dos_driver/control_packets.h"
#include "platform/dos_driver/dos_names.h"
#include "platform/dos_driver/driver_io.h"
#include "platform/dos_driver/image_append.h"
#include "platform/dos_driver/open_files.h"
#include "platform/dos_driver/resident_index.h"
#include "platform/dos_driver/text_length.h"
#include "platform/dos_driver/volume_format.h"

namespace resident {

namespace {

char letter = 'E';
// Kept without drive or leading backslash, "" being the root, and built from cleaned names, so
// cleanPath can put it in front of relative text.
char currentDirectory[kMaxDirectoryText + 1] = {};
// The error of the driver's last failed call, answered by AH=59h until DOS is called
// for anything else.
uint16_t lastError = 0;

constexpr uint8_t kDirectoryAttribute = 0x10, kArchiveAttribute = 0x20, kLabelAttribute = 0x08;

// The disk transfer area of a search, as DOS lays it out; the driver's searches carry
// its tag and a check byte in the reserved bytes.
constexpr uint16_t kDtaDrive = 0, kDtaPattern = 1, kDtaSearch = 12, kDtaNext = 13,
                   kDtaDirectory = 15, kDtaTag = 17, kDtaCheck = 20, kDtaAttributes = 21,
                   kDtaTime = 22, kDtaDate = 24, kDtaSize = 26, kDtaName = 30, kDtaBytes = 43;
constexpr uint8_t kDtaTagValue = 0xD7;

// Returns true because a failure is an answer too: false would send the call on to DOS.
bool failed(Frame& f, DosError e) {
    f.ax = e;
    f.carry = 1;
    lastError = e;
    return true;
}

// Clearing lastError hands the next AH=59h back to DOS.
bool done(Frame& f) {
    f.carry = 0;
    lastError = 0;
    return true;
}

bool answer(Frame& f, DosError e) {
    return e == kNoError ? done(f) : failed(f, e);
}

// The caller's text at segment:offset, at most `limit` characters; false when it is
// longer.
bool callerText(uint16_t segment, uint16_t offset, char* into, uint16_t limit, uint16_t& length) {
    // Reads byte by byte so that nothing past the NUL is touched; the cast wraps the offset within
    // its segment. `into` needs limit + 1 bytes, because the loop also looks for a NUL at index
    // `limit`.
    for (length = 0; length <= limit; ++length) {
        callerLoad(segment, static_cast<uint16_t>(offset + length), into + length, 1);
        if (into[length] == 0) return true;
    }
    return false;
}

// Whether `text` names the driver's drive; its part after the colon.
bool onDrive(const char* text, uint16_t length, const char*& rest, uint16_t& restLength) {
    // The drive must be spelled out: "FILE.TXT" without a letter is left to DOS.
    if (length < 2 || text[1] != ':') return false;
    char c = text[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != letter) return false;
    rest = text + 2;
    restLength = static_cast<uint16_t>(length - 2);
    return true;
}

// `rest` points into this object's own `text`, so the object must outlive its use and must not be
// copied.
struct PathCall {
    char text[kMaxPathText + 2];
    const char* rest = nullptr;
    uint16_t restLength = 0;
};

// The path at DS:DX when it is on the driver's drive.
bool pathOnDrive(const Frame& f, PathCall& call) {
    uint16_t length = 0;
    if (!callerText(f.ds, f.dx, call.text, kMaxPathText + 1, length)) return false;
    return onDrive(call.text, length, call.rest, call.restLength);
}

bool volumeReady() {
    return indexState().initialised && !volumeState().failed;
}

// The file a cleaned path names: its directory, its entry (kNoEntry: none) and the
// version its suffix asks for.
struct Named {
    uint16_t directory = 0;
    uint16_t entry = kNoEntry;
    // An index id, not the number typed in the suffix; 0 means none.
    uint16_t version = 0;
};

// Checks run from the volume down to the version, and the first that fails gives the error. A
// directory under that name gives kAccessDenied, which attributesCall turns into another code.
DosError findVersionOf(const CleanPath& path, Named& named) {
    if (!volumeReady()) return kDriveNotReady;
    if (path.count == 0) return kFileNotFound;
    const char* leaf = path.parts[path.count - 1];
    if (!validName(leaf, textLength(leaf, 12))) return kFileNotFound;
    if (!path.suffixInRange) return kFileNotFound;
    if (DosError e = findDirectory(path, static_cast<uint16_t>(path.count - 1), named.directory);
        e != kNoError)
        return e;
    named.entry = findEntry(named.directory, leaf);
    if (named.entry == kNoEntry) return kFileNotFound;
    Entry e = loadEntry(named.entry);
    if (e.directory) return kAccessDenied;
    // Walks from the newest version to older ones. Without a number the first live one wins. With
    // "[5]" the walk stops as soon as it meets a number below 5, which relies on numbers falling
    // along the chain; a version 5 that is not live is passed over and ends as not found.
    for (uint16_t id = e.newest; id != 0;) {
        Version v = loadVersion(id);
        if (path.version != 0 && v.number < path.version) break;
        if ((v.flags & kLive) && (path.version == 0 || v.number == path.version)) {
            named.version = id;
            return kNoError;
        }
        id = olderVersion(v, id);
    }
    return kFileNotFound;
}

// Returns true in either case, so the carry flag tells whether a handle was given. Process and
// handle are written into the slot only after the reservation worked, and together they are what
// later calls find it by.
bool addHandle(Frame& f, OpenFile& file) {
    uint16_t handle = 0;
    if (!reserveHandle(handle)) return failed(f, kTooManyOpenFiles);
    file.process = callerProcess();
    file.handle = handle;
    f.ax = handle;
    return done(f);
}

bool openCall(Frame& f) {
    PathCall call;
    if (!pathOnDrive(f, call)) return false;
    // The low three bits are the access mode; the sharing bits above them are ignored.
    uint8_t access = static_cast<uint8_t>(f.ax & 7);
    if (access > 2) return failed(f, kInvalidAccessCode);
    CleanPath path;
    if (DosError e =
            cleanPath(call.rest, call.restLength, currentDirectory, PathUse::File, false, path);
        e != kNoError)
        return failed(f, e);
    if (path.endsInSeparator) return failed(f, kPathNotFound);
    Named named;
    // The lookup comes before the access test, so opening a missing file for writing reports that
    // it is missing rather than that access is denied.
    if (DosError e = findVersionOf(path, named); e != kNoError) return failed(f, e);
    // An existing version is never written again: only reading is allowed.
    if (access != 0) return failed(f, kAccessDenied);
    OpenFile* file = freeOpenFile();
    if (!file) return failed(f, kTooManyOpenFiles);
    closeData();  // every byte given so far is in the image before it is read
    *file = OpenFile{};
    file->version = named.version;
    return addHandle(f, *file);
}

// Starts a new version of a file, whether or not the name exists already. Everything that can be
// refused beforehand, a full table of open files included, is tested before startVersion, so those
// refusals leave nothing begun.
bool createCall(Frame& f) {
    PathCall call;
    if (!pathOnDrive(f, call)) return false;
    CleanPath path;
    if (DosError e =
            cleanPath(call.rest, call.restLength, currentDirectory, PathUse::File, false, path);
        e != kNoError)
        return failed(f, e);
    if (path.endsInSeparator) return failed(f, kPathNotFound);
    if (!volumeReady()) return failed(f, kDriveNotReady);
    // A version is made by writing the file; none can be named in advance.
    if (path.hasSuffix || (f.cx & (kDirectoryAttribute | kLabelAttribute)) || path.count == 0)
        return failed(f, kAccessDenied);
    const char* leaf = path.parts[path.count - 1];
    if (!validName(leaf, textLength(leaf, 12))) return failed(f, kFileNotFound);
    uint16_t directory = 0;
    if (DosError e = findDirectory(path, static_cast<uint16_t>(path.count - 1), directory);
        e != kNoError)
        return failed(f, e);
    OpenFile* file = freeOpenFile();
    if (!file) return failed(f, kTooManyOpenFiles);
    Stamp now = clockStamp();
    uint16_t version = 0;
    if (DosError e = startVersion(directory, leaf, now.time, now.date, version); e != kNoError)
        return failed(f, e);
    *file = OpenFile{};
    file->version = version;
    file->writer = 1;
    // Stays set until AX=5701h gives the file a date and time of its own.
    file->stampDue = 1;
    file->time = now.time;
    file->date = now.date;
    // The return value alone would not do here, as addHandle gives true on failure as well.
    if (addHandle(f, *file) && !f.carry) return true;
    // The version is already started but has no handle through which it could be closed, so it is
    // ended here and the slot emptied. The frame keeps the error that addHandle put in it.
    finishVersion(version, false, now.time, now.date);
    *file = OpenFile{};
    return true;
}

// Serves calls on a handle of the calling process. A handle that is not in the driver's table,
// such as one DOS opened on another drive, returns false and goes on to DOS.
bool handleCall(Frame& f, uint8_t function) {
    OpenFile* file = findOpenFile(callerProcess(), f.bx);
    if (!file) return false;
    uint16_t count = 0;
    switch (function) {
        case 0x3E: {
            DosError e = closeFile(*file);
            // The handle is given back even when closing reports an error, so the program cannot
            // close it twice.
            releaseHandle(f.bx);
            return answer(f, e);
        }
        case 0x3F: {
            DosError e = readFile(*file, f.ds, f.dx, f.cx, count);
            if (e != kNoError) return failed(f, e);
            f.ax = count;
            return done(f);
        }
        case 0x40: {
            DosError e = writeFile(*file, f.ds, f.dx, f.cx, count);
            if (e != kNoError) return failed(f, e);
            f.ax = count;
            return done(f);
        }
        case 0x42: {
            uint32_t position = 0;
            // CX:DX is a signed distance: CX=FFFFh with DX=FFFCh means 4 bytes back. The new
            // position returns in DX:AX, so 12345h gives DX=1 and AX=2345h.
            auto offset = static_cast<int32_t>((uint32_t{f.cx} << 16) | f.dx);
            if (DosError e = seekFile(*file, static_cast<uint8_t>(f.ax), offset, position);
                e != kNoError)
                return failed(f, e);
            f.ax = static_cast<uint16_t>(position);
            f.dx = static_cast<uint16_t>(position >> 16);
            return done(f);
        }
        case 0x57: {
            uint8_t al = static_cast<uint8_t>(f.ax);
            if (al > 1) return failed(f, kInvalidFunction);
            if (al == 1) {
                // A recorded version never changes, its date and time included.
                if (!file->writer) return failed(f, kAccessDenied);
                file->time = f.cx;
                file->date = f.dx;
                file->stampDue = 0;
                return done(f);
            }
            // A file being written answers from its open slot, where AX=5701h puts changes; one
            // open for reading answers from the recorded version.
            if (file->writer) {
                f.cx = file->time;
                f.dx = file->date;
            } else {
                Version v = loadVersion(file->version);
                f.cx = v.time;
                f.dx = v.date;
            }
            return done(f);
        }
        case 0x44:  // AX=4400h: device information, a file on the driver's drive
            // Bit 7 clear tells the program this is a file and not a device; the low bits hold the
            // drive counted from A = 0, so E: gives 4.
            f.dx = static_cast<uint16_t>(letter - 'A');
            f.ax = f.dx;
            return done(f);
        default:
            return false;
    }
}

bool attributesCall(Frame& f) {
    PathCall call;
    if (!pathOnDrive(f, call)) return false;
    // Only reading the attributes is served; setting them is refused.
    if ((f.ax & 0xFF) != 0) return failed(f, kInvalidFunction);
    CleanPath path;
    if (DosError e =
            cleanPath(call.rest, call.restLength, currentDirectory, PathUse::File, false, path);
        e != kNoError)
        return failed(f, e);
    if (path.endsInSeparator) return failed(f, kPathNotFound);
    if (!volumeReady()) return failed(f, kDriveNotReady);
    if (path.count == 0) {
        f.cx = kDirectoryAttribute;
        return done(f);
    }
    // The whole path is tried as a directory first, since findVersionOf would report a directory
    // as an error. With a suffix the path can only mean a file, so this step is skipped.
    if (!path.hasSuffix) {
        uint16_t directory = 0;
        if (findDirectory(path, path.count, directory) == kNoError) {
            f.cx = kDirectoryAttribute;
            return done(f);
        }
    }
    Named named;
    if (DosError e = findVersionOf(path, named); e != kNoError)
        return failed(f, e == kAccessDenied ? kFileNotFound : e);  // a directory with a suffix
    f.cx = kArchiveAttribute;
    return done(f);
}

bool changeDirectoryCall(Frame& f) {
    PathCall call;
    if (!pathOnDrive(f, call)) return false;
    CleanPath path;
    if (DosError e = cleanPath(call.rest, call.restLength, currentDirectory, PathUse::Directory,
                               false, path);
        e != kNoError)
        return failed(f, e);
    uint16_t directory = 0;
    // The root is there even when the volume is not: the drive's answer then says why.
    if (path.count > 0) {
        if (!volumeReady()) return failed(f, kDriveNotReady);
        if (findDirectory(path, path.count, directory) != kNoError) return failed(f, kPathNotFound);
    }
    // The text is rebuilt only after every check has passed, so a failed call leaves the old
    // directory in force. "\DATA\SUB" is stored as "DATA\SUB"; cleanPath's limit of 63 characters
    // keeps it and its NUL inside the buffer.
    uint16_t at = 0;
    for (uint16_t i = 0; i < path.count; ++i) {
        if (i) currentDirectory[at++] = '\\';
        uint16_t n = textLength(path.parts[i], 12);
        std::memcpy(currentDirectory + at, path.parts[i], n);
        at = static_cast<uint16_t>(at + n);
    }
    currentDirectory[at] = 0;
    return done(f);
}

bool currentDirectoryCall(Frame& f) {
    uint8_t drive = static_cast<uint8_t>(f.dx);
    // The drive is counted from A = 1, so E: is 5.
    if (drive != letter - 'A' + 1) return false;
    // The NUL goes along, which makes at most 64 bytes, the size of the buffer a program supplies
    // for this call.
    callerStore(f.ds, f.si, currentDirectory,
                static_cast<uint16_t>(textLength(currentDirectory, kMaxDirectoryText) + 1));
    f.ax = 0x0100;
    return done(f);
}

// Free space in DOS's 16-bit terms, as the native drives tell it: 512-byte sectors and
// the fewest sectors per cluster (at most 64) that keep the counts within 16 bits.
bool freeSpaceCall(Frame& f) {
    if (static_cast<uint8_t>(f.dx) != letter - 'A' + 1) return false;
    if (!volumeReady()) {
        lastError = kDriveNotReady;
        // AH=36h reports failure by AX=FFFFh and not by the carry flag, so failed() is not used
        // here.
        f.ax = 0xFFFF;
        return true;
    }
    uint64_t total = volumeState().capacity, available = freeBytes();
    uint16_t shift = 9, sectors = 1;
    // `sectors` and `shift` move together, so a cluster is 512 * sectors = 1 << shift bytes. For
    // 100000000 bytes the counts are 195312, 97656 and then 48828, which fits, so the answer is 4
    // sectors per cluster.
    while (sectors < 64 && (total >> shift) > 0xFFFF) {
        sectors = static_cast<uint16_t>(sectors * 2);
        ++shift;
    }
    uint64_t clusters = total >> shift;
    if (available > total) available = total;
    uint64_t free = available >> shift;
    // At 64 sectors the count may still be too large, so it is capped, and the free count is held
    // to it so that free space does not exceed the whole.
    if (clusters > 0xFFFF) clusters = 0xFFFF;
    if (free > clusters) free = clusters;
    f.ax = sectors;
    f.bx = static_cast<uint16_t>(free);
    f.cx = 512;
    f.dx = static_cast<uint16_t>(clusters);
    lastError = 0;
    return true;
}

void putName(uint8_t* dta, const char* name) {
    // Thirteen bytes are cleared and at most twelve copied, so the name ends in a NUL.
    std::memset(dta + kDtaName, 0, 13);
    std::memcpy(dta + kDtaName, name, textLength(name, 12));
}

// Covers the bytes before kDtaCheck and must therefore be computed after all of them are set.
// Rotating before each XOR makes the order of bytes count: a first byte of 5 turns 5Ah into B4h
// and then B1h.
uint8_t dtaCheck(const uint8_t* dta) {
    uint8_t c = 0x5A;
    for (uint16_t i = 0; i < kDtaCheck; ++i) c = static_cast<uint8_t>((c << 1 | c >> 7) ^ dta[i]);
    return c;
}

// The entry of a directory listing at `index`: -2 ".", -1 "..", then the entries.
struct Found {
    char name[13] = {};
    uint8_t attributes = 0;
    uint16_t time = 0, date = 0;
    uint32_t size = 0;
};

// Fills `out` with what a listing shows, or returns false when the entry is not shown. A file
// appears once, with the date and size of its newest live version; one without live versions stays
// hidden.
bool listedEntry(const Entry& e, Found& out) {
    std::memset(out.name, 0, sizeof out.name);
    std::memcpy(out.name, e.name, 12);
    if (e.directory) {
        out.attributes = kDirectoryAttribute;
        // For a directory entry, `newest` and `highest` hold its time and date rather than version
        // data.
        out.time = e.newest;
        out.date = e.highest;
        out.size = 0;
        return true;
    }
    if (e.liveCount == 0) return false;
    for (uint16_t id = e.newest; id != 0;) {
        Version v = loadVersion(id);
        if (v.flags & kLive) {
            out.attributes = kArchiveAttribute;
            out.time = v.time;
            out.date = v.date;
            out.size = v.size;
            return true;
        }
        id = olderVersion(v, id);
    }
    return false;
}

// Fills the DTA with the first match at or after `next` (0 and 1: the dots below the
// root; from 2 the global entry index + 2); false when there is none.
bool searchFrom(uint8_t* dta, uint16_t directory, uint32_t next) {
    char pattern[11];
    std::memcpy(pattern, dta + kDtaPattern, 11);
    const uint8_t search = dta[kDtaSearch];
    for (;; ++next) {
        Found found;
        if (next < 2) {
            // The root has no dot entries, so both positions are passed over.
            if (directory == 0) continue;
            Entry self = loadEntry(entryOfDirectory(directory));
            found.name[0] = '.';
            if (next == 1) found.name[1] = '.';
            found.attributes = kDirectoryAttribute;
            found.time = self.newest;
            found.date = self.highest;
        } else {
            // Entries of all directories share one index, so the scan runs to its end and skips
            // those with another parent.
            if (next - 2 >= indexState().entries) return false;
            Entry e = loadEntry(static_cast<uint16_t>(next - 2));
            if (e.parent != directory || !listedEntry(e, found)) continue;
        }
        char fcb[11];
        fcbName(found.name, fcb);
        if (!attributesMatch(found.attributes, search) || !fcbMatch(pattern, fcb)) continue;
        // Saves the position after this match, where find next goes on. It can need more than 16
        // bits: a match at entry 65534 has position 65536, so 10001h is saved, 1 in this word and
        // 1 in the byte after the tag.
        store16(dta + kDtaNext, static_cast<uint16_t>(next + 1));
        store16(dta + kDtaDirectory, directory);
        dta[kDtaTag] = kDtaTagValue;
        dta[kDtaTag + 1] = static_cast<uint8_t>((next + 1) >> 16);
        dta[kDtaTag + 2] = 0;
        // Must follow the position, directory and tag, which it covers. The fields written after
        // it are outside the check.
        dta[kDtaCheck] = dtaCheck(dta);
        dta[kDtaAttributes] = found.attributes;
        store16(dta + kDtaTime, found.time);
        store16(dta + kDtaDate, found.date);
        store32(dta + kDtaSize, found.size);
        putName(dta, found.name);
        return true;
    }
}

bool findFirstCall(Frame& f) {
    PathCall call;
    if (!pathOnDrive(f, call)) return false;
    uint16_t segment = 0, offset = 0;
    callerDta(segment, offset);
    uint8_t dta[kDtaBytes];
    callerLoad(segment, offset, dta, kDtaBytes);
    CleanPath path;
    if (DosError e =
            cleanPath(call.rest, call.restLength, currentDirectory, PathUse::Search, false, path);
        e != kNoError)
        return failed(f, e);
    // The root itself or a path ending in a separator has no last name to use as a pattern.
    if (path.count == 0 || path.endsInSeparator) return failed(f, kNoMoreFiles);
    const bool label = static_cast<uint8_t>(f.cx) == kLabelAttribute;
    if (!volumeReady()) return failed(f, label ? kNoMoreFiles : kPathNotFound);
    uint16_t directory = 0;
    if (findDirectory(path, static_cast<uint16_t>(path.count - 1), directory) != kNoError)
        return failed(f, kPathNotFound);
    // Clears any tag left by an earlier search. If nothing matches, the area goes back untagged
    // and a find next on it is not taken for the driver's.
    std::memset(dta, 0, kDtaBytes);
    dta[kDtaDrive] = static_cast<uint8_t>(letter - 'A' + 1);
    fcbName(path.parts[path.count - 1], reinterpret_cast<char*>(dta + kDtaPattern));
    dta[kDtaSearch] = static_cast<uint8_t>(f.cx);
    if (label) {
        // The volume label, as eleven characters shown 8.3, in the root only.
        const char* label = indexState().label;
        uint16_t n = textLength(label, kMaxLabelLength);
        if (path.count != 1 || n == 0) return failed(f, kNoMoreFiles);
        Found found;
        // A label ARCHIVE1991 is shown as ARCHIVE1.991; up to eight characters need no dot.
        std::memcpy(found.name, label, n > 8 ? 8 : n);
        if (n > 8) {
            found.name[8] = '.';
            std::memcpy(found.name + 9, label + 8, static_cast<uint16_t>(n - 8));
        }
        char fcb[11];
        fcbName(found.name, fcb);
        if (!fcbMatch(reinterpret_cast<char*>(dta + kDtaPattern), fcb))
            return failed(f, kNoMoreFiles);
        Stamp now = clockStamp();
        dta[kDtaAttributes] = kLabelAttribute;
        store16(dta + kDtaTime, now.time);
        store16(dta + kDtaDate, now.date);
        putName(dta, found.name);
        // Past the only entry: find next ends the search.
        store16(dta + kDtaNext, 0xFFFF);
        store16(dta + kDtaDirectory, 0);
        dta[kDtaTag] = kDtaTagValue;
        // With the word above this makes position FFFFFFh, far beyond the last entry. Directory 0
        // lets find next pass its directory test and then stop in searchFrom.
        dta[kDtaTag + 1] = 0xFF;
        dta[kDtaCheck] = dtaCheck(dta);
        callerStore(segment, offset, dta, kDtaBytes);
        return done(f);
    }
    // searchFrom does not offer the label, so a mixed search such as 18h goes on as 10h and lists
    // files and directories.
    dta[kDtaSearch] = static_cast<uint8_t>(dta[kDtaSearch] & ~kLabelAttribute);
    bool found = searchFrom(dta, directory, 0);
    callerStore(segment, offset, dta, kDtaBytes);
    return found ? done(f) : failed(f, kNoMoreFiles);
}

bool findNextCall(Frame& f) {
    uint16_t segment = 0, offset = 0;
    callerDta(segment, offset);
    uint8_t dta[kDtaBytes];
    callerLoad(segment, offset, dta, kDtaBytes);
    // Drive, tag and check byte must all agree; otherwise the search was begun by DOS or the area
    // has been overwritten, and the call goes on to DOS.
    if (dta[kDtaDrive] != letter - 'A' + 1 || dta[kDtaTag] != kDtaTagValue ||
        dta[kDtaCheck] != dtaCheck(dta))
        return false;
    if (!volumeReady()) return failed(f, kNoMoreFiles);
    uint32_t next = load16(dta + kDtaNext) | (uint32_t{dta[kDtaTag + 1]} << 16);
    uint16_t directory = load16(dta + kDtaDirectory);
    // The number comes back from the program's memory, so it is held against the index before
    // searchFrom looks the directory up.
    if (directory >= indexState().nextDirectory) return failed(f, kNoMoreFiles);
    bool found = searchFrom(dta, directory, next);
    // When nothing more is found the area goes back unchanged, so asking again gives the same
    // answer.
    callerStore(segment, offset, dta, kDtaBytes);
    return found ? done(f) : failed(f, kNoMoreFiles);
}

// AX=4400h works on a handle in BX, while 4404h and 4405h take a drive number in BL and a packet
// of CX bytes at DS:DX. Other subfunctions are left to DOS.
bool controlCall(Frame& f) {
    uint8_t al = static_cast<uint8_t>(f.ax);
    if (al == 0x00) return handleCall(f, 0x44);
    if (al != 0x04 && al != 0x05) return false;
    if (static_cast<uint8_t>(f.bx) != letter - 'A' + 1) return false;
    return answer(f, controlRequest(al == 0x04, f.ds, f.dx, f.cx));
}

// The class, action and locus DOS 3.3 reports with each of the driver's errors.
void describeError(Frame& f) {
    struct Row {
        uint8_t code, errorClass, action, locus;
    };
    static const Row kRows[] = {
        {kInvalidFunction, 7, 4, 1},   {kFileNotFound, 8, 3, 2},  {kPathNotFound, 8, 3, 2},
        {kTooManyOpenFiles, 1, 4, 1},  {kAccessDenied, 3, 3, 1},  {kInvalidHandle, 7, 4, 1},
        {kInvalidAccessCode, 7, 4, 1}, {kInvalidData, 9, 4, 1},   {kInvalidDrive, 8, 3, 2},
        {kNoMoreFiles, 8, 3, 2},       {kDriveNotReady, 2, 7, 2}, {kBadLength, 7, 4, 1},
        {kSeekError, 11, 1, 2},        {kWriteFault, 11, 1, 2},   {kReadFault, 11, 1, 2},
        {kDiskFull, 1, 4, 2},
    };
    f.ax = lastError;
    // Stands when the code has no row in the table. A row replaces it: file not found gives
    // BX=0803h and CH=2, with CL kept as the caller had it.
    f.bx = 0x0D04;  // unknown, abort
    f.cx = static_cast<uint16_t>(f.cx & 0x00FF) | 0x0100;
    for (const Row& r : kRows) {
        if (r.code != lastError) continue;
        f.bx = static_cast<uint16_t>(r.errorClass << 8 | r.action);
        f.cx = static_cast<uint16_t>((f.cx & 0x00FF) | (r.locus << 8));
    }
}

}  // namespace

// `drive` must be a capital letter, because onDrive raises the typed letter before comparing.
void serveDrive(char drive) {
    letter = drive;
    currentDirectory[0] = 0;
    lastError = 0;
}

char servedDrive() {
    return letter;
}

void closeFilesOf(uint16_t process) {
    // FFh is left out, as DOS uses it to mark an unused handle. The handles are not released here,
    // since the ending call goes on to DOS afterwards.
    for (uint16_t h = 0; h < 0xFF; ++h) {
        OpenFile* file = findOpenFile(process, h);
        if (file) closeFile(*file);
    }
}

// A handler that returns false must leave the frame as it came, because the hook reloads AX, DS
// and ES from it before passing the call on.
bool serveDos(Frame& f) {
    const uint8_t function = static_cast<uint8_t>(f.ax >> 8);
    bool served = false;
    switch (function) {
        case 0x59:
            // Returns at once in both cases, so that asking for the error does not clear it.
            if (lastError == 0) return false;
            describeError(f);
            return true;
        case 0x3C:
            served = createCall(f);
            break;
        case 0x3D:
            served = openCall(f);
            break;
        case 0x3E:
        case 0x3F:
        case 0x40:
        case 0x42:
        case 0x57:
            served = handleCall(f, function);
            break;
        case 0x43:
            served = attributesCall(f);
            break;
        case 0x3B:
            served = changeDirectoryCall(f);
            break;
        case 0x47:
            served = currentDirectoryCall(f);
            break;
        case 0x36:
            served = freeSpaceCall(f);
            break;
        case 0x4E:
            served = findFirstCall(f);
            break;
        case 0x4F:
            served = findNextCall(f);
            break;
        case 0x44:
            served = controlCall(f);
            break;
        case 0x39:  // make, remove directory; delete; rename: refused on a write-once volume
        case 0x3A:
        case 0x41:
        case 0x56: {
            PathCall call;
            // failed() returns true, so a path on the drive is refused whether or not it exists,
            // and other paths go on to DOS. For a rename just the old name at DS:DX is looked at.
            served = pathOnDrive(f, call) && failed(f, kAccessDenied);
            break;
        }
        default:
            break;
    }
    // DOS answers the rest, and its own extended error follows its calls.
    if (!served) lastError = 0;
    return served;
}

}  // namespace resident
