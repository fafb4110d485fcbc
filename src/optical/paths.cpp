#include "optical/paths.h"

#include <cstring>

#include "messages/dos_error.h"
#include "platform/data_segment.h"
#include "platform/far_memory.h"
#include "platform/registers.h"
#include "platform/runtime.h"
#include "platform/upper_case.h"

namespace {

constexpr int kMaxLength = kPathSize - 1;  // the terminator takes the last byte
constexpr int kDosDirectorySize = 64;      // what DOS writes at most for a current directory

// Code page 437 accented letters as DOS folds them in file names; 0 leaves a character.
constexpr uint8_t kFirstFolded = 0x81;
constexpr uint8_t kLastFolded = 0xA4;
constexpr uint8_t kFolding[kLastFolded - kFirstFolded + 1] = {
    0x9A, 'E', 'A', 0x8E, 'A',  0x8F, 0x80, 'E',  // 81h to 88h
    'E',  'E', 'I', 'I',  'I',  0,    0,    0,    // 89h to 90h
    0x92, 0,   'O', 0x99, 'O',  'U',  'U',  'Y',  // 91h to 98h
    0,    0,   0,   0,    0,    0,    0,          // 99h to 9Fh
    'A',  'I', 'O', 'U',  0xA5,                   // A0h to A4h
};

// Texts handed to DOS by address live in the data segment, like the paths themselves.
struct PathScratch {
    char given[kPathSize];    // the text as it was, while it is rebuilt
    char saved[kPathSize];    // the drive's current directory before the test
    char leaf[kPathSize];     // drive, colon and leaf: E:LEAF
    char current[kPathSize];  // the current drive's current directory
};

PathScratch& scratch() {
    return platform::dosRecord<PathScratch>();
}

int textLength(const char* text) {
    return static_cast<int>(std::strlen(text));
}

// Appends within the buffer; false (and the text unchanged) when it would not fit.
bool appendText(char* text, const char* tail) {
    int length = textLength(text);
    int added = textLength(tail);
    if (length + added > kMaxLength) return false;
    std::memcpy(text + length, tail, static_cast<size_t>(added) + 1);
    return true;
}

// A result that would not fit is never cut into some other path: only the drive stays,
// and the missing directory stops every command before it touches the disk.
void refuse(char* path, char driveLetter) {
    path[0] = driveLetter;
    path[1] = ':';
    path[2] = 0;
    requestState().pathNotFound = 1;
}

// DOS's current directory of the drive with `driveLetter` (no drive, no leading
// backslash, empty at the root) into `into`, which has room for DOS's 64 bytes.
bool dosCurrentDirectory(char driveLetter, char* into) {
    platform::FarAddress at = platform::farOf(into);
    if (platform::isNull(at)) return false;
    platform::Registers in, out;
    in.ax = 0x4700;
    in.dx = static_cast<uint8_t>(static_cast<uint8_t>(driveLetter) - 64);
    in.si = at.offset;
    platform::SegmentRegisters segments = platform::currentSegments();
    segments.ds = at.segment;
    platform::callInterrupt(0x21, in, out, segments);
    if (out.carry) return false;
    into[kDosDirectorySize - 1] = 0;
    return true;
}

// 0 when DOS made `path` the current directory of its drive, else DOS's error code.
uint16_t changeDirectory(const char* path) {
    platform::FarAddress at = platform::farOf(path);
    if (platform::isNull(at)) return kDosPathNotFound;
    platform::Registers in, out;
    in.ax = 0x3B00;
    in.dx = at.offset;
    platform::SegmentRegisters segments = platform::currentSegments();
    segments.ds = at.segment;
    platform::callInterrupt(0x21, in, out, segments);
    return out.carry ? out.ax : 0;
}

// The current drive's current directory, C:\DIR or C:\ at the root.
const char* currentDriveDirectory() {
    char* answer = platform::currentDirectory(scratch().current, kPathSize);
    if (!answer || textLength(answer) < 3 || answer[1] != ':' || answer[2] != '\\') return nullptr;
    return answer;
}

// E:FILE becomes E:\DIR\FILE with DIR the current directory of E.
void normalizeDriveRelative(char* path) {
    PathScratch& s = scratch();
    std::strcpy(s.given, path);
    if (!dosCurrentDirectory(path[0], path + 3)) {
        std::strcpy(path, s.given);  // no such drive: the driver check will say so
        return;
    }
    path[2] = '\\';
    int length = textLength(path);
    if (path[length - 1] != '\\' && !appendText(path, "\\")) return refuse(path, s.given[0]);
    if (!appendText(path, s.given + 2)) return refuse(path, s.given[0]);
    resolveDirectory(path);
}

// \X (root of the current drive) and relative texts are completed from the current
// drive's current directory. Only a drive, a colon and a backslash make a text absolute:
// "C.\.." is a relative name, and taken for absolute it would reach resolveDirectory
// with no drive to change and come back to.
void normalizeOther(char* path) {
    PathScratch& s = scratch();
    if (path[0] == '\\') {
        const char* current = currentDriveDirectory();
        if (!current) {
            requestState().pathNotFound = 1;
            return;
        }
        int length = textLength(path);
        if (length + 2 > kMaxLength) return refuse(path, current[0]);
        std::memmove(path + 2, path, static_cast<size_t>(length) + 1);
        path[0] = current[0];
        path[1] = ':';
    }
    if (textLength(path) < 3 || path[1] != ':' || path[2] != '\\') {
        const char* current = currentDriveDirectory();
        if (!current) {
            requestState().pathNotFound = 1;
            return;
        }
        std::strcpy(s.given, path);
        std::strcpy(path, current);
        if (textLength(current) != 3 && !appendText(path, "\\")) return refuse(path, current[0]);
        if (!appendText(path, s.given)) return refuse(path, path[0]);
    }
    resolveDirectory(path);
}

// The next name of a path from `at`, upper-cased and cut to 8.3, into `into` (kPathSize);
// `at` is left on the backslash that ends it or on the terminator.
void nextEightThreeName(const char*& at, char* into) {
    int base = 0, extension = -1;  // -1: no dot yet
    for (; *at != 0 && *at != '\\'; ++at) {
        if (*at == '.' && extension < 0) {
            extension = 0;
            *into++ = '.';
        } else if (extension < 0 ? base++ < 8 : extension++ < 3) {
            *into++ = upperCase(*at);
        }
    }
    if (extension == 0) --into;  // "NAME." is NAME
    *into = 0;
}

}  // namespace

bool sameDosFile(const char* a, const char* b) {
    char nameA[kPathSize], nameB[kPathSize];
    for (;;) {
        nextEightThreeName(a, nameA);
        nextEightThreeName(b, nameB);
        if (std::strcmp(nameA, nameB) != 0 || *a != *b) return false;
        if (*a == 0) return true;
        ++a, ++b;
    }
}

uint8_t foldAccent(uint8_t character) {
    if (character < kFirstFolded || character > kLastFolded) return character;
    uint8_t folded = kFolding[character - kFirstFolded];
    return folded ? folded : character;
}

int normalizePath(char* path) {
    path[kMaxLength] = 0;
    for (char* p = path; *p; ++p) *p = static_cast<char>(foldAccent(static_cast<uint8_t>(*p)));

    int blanks = 0;
    while (path[blanks] == ' ') ++blanks;
    if (blanks) std::memmove(path, path + blanks, std::strlen(path + blanks) + 1);

    // A lone backslash names the root of the current drive; it is looked at before a
    // lone drive letter gets its colon, or it would turn into the drive "\:".
    if (path[0] == '\\' && path[1] == 0) {
        const char* current = currentDriveDirectory();
        if (!current) {
            requestState().pathNotFound = 1;
            return 0;
        }
        std::memcpy(path, current, 3);
        path[3] = 0;
    } else if (path[0] != 0 && path[1] == 0) {
        path[1] = ':';
        path[2] = 0;
    }

    if (textLength(path) >= 2 && path[1] == ':' && path[2] != '\\') {
        normalizeDriveRelative(path);
    } else {
        normalizeOther(path);
    }
    return 0;
}

void resolveDirectory(char* path) {
    RequestState& request = requestState();
    PathScratch& s = scratch();
    if (textLength(path) == 3) return;
    char* lastBackslash = std::strrchr(path, '\\');
    if (!lastBackslash) return;

    s.leaf[0] = path[0];
    s.leaf[1] = ':';
    std::strcpy(s.leaf + 2, lastBackslash + 1);
    const char* leaf = s.leaf + 2;

    // Where the drive stands now, as an absolute path to come back to.
    std::memcpy(s.saved, path, 3);
    bool driveKnown = dosCurrentDirectory(path[0], s.saved + 3);

    *lastBackslash = 0;
    if (textLength(path) == 2) {
        path[2] = '\\';
        path[3] = 0;
    }
    const uint16_t directoryError = driveKnown ? changeDirectory(path) : kDosPathNotFound;
    const uint16_t leafError = directoryError ? directoryError : changeDirectory(s.leaf);
    // A drive that is not ready says nothing of the path: it goes on as given, and the
    // drive's "not ready" is the outcome, not a missing directory.
    if (leafError == kDosDriveNotReady) {
        if (lastBackslash != path + 2) *lastBackslash = '\\';
        std::strcpy(lastBackslash + 1, leaf);
        if (!directoryError) changeDirectory(s.saved);
        return;
    }
    if (directoryError) {
        request.pathNotFound = 1;
        return;
    }
    bool leafIsDirectory = leafError == 0;

    // DOS's own spelling of the directory reached, leaf included when it is one.
    if (dosCurrentDirectory(path[0], s.given)) std::strcpy(path + 3, s.given);

    bool fits = true;
    if (!leafIsDirectory && leaf[0] != '.') {
        if (leaf[0] != 0) request.wholeDirectory = 0;
        if (textLength(path) != 3) fits = appendText(path, "\\");
        if (fits) fits = appendText(path, leaf);
    }

    changeDirectory(s.saved);
    if (!fits) refuse(path, path[0]);
}

int parseVersionSpec(char* path, int allowNumbers) {
    RequestState& request = requestState();
    path[kMaxLength] = 0;
    char* open = std::strchr(path, '[');
    if (!open) {
        request.versionMode = kLatestVersion;
        return 0;
    }
    *open = 0;  // the path no longer carries the specifier

    char kind = open[1];
    if (kind == kAllVersions || kind == kLatestVersion) {
        request.versionMode = kind;
        return open[2] == ']' ? 0 : 1;
    }
    if (!allowNumbers) return 1;

    char* close = std::strchr(open + 1, ']');
    if (!close) return 1;
    *close = 0;
    if (close[1] != 0) return 1;

    const char* digits = open + 1;
    int count = textLength(digits);
    if (count < 1 || count > 5) return 1;
    long number = 0;
    for (int i = 0; i < count; ++i) {
        if (digits[i] < '0' || digits[i] > '9') return 1;
        number = number * 10 + (digits[i] - '0');
    }
    // Five digits reach past a signed word; wrapped, 65537 would name version 1.
    if (number > 32767) return 1;
    request.versionNumber = static_cast<int16_t>(number);
    request.versionMode = kNumberedVersion;
    return 0;
}
