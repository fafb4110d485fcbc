/*
 * Turns DOS path text into a CleanPath of 8.3 names and compares names with search patterns in FCB
 * form. cleanPath starts from the current directory's names when the text is relative, then walks
 * the text name by name, dropping ".", taking one name back for ".." and splitting a version
 * suffix off the last name of a file path. findDirectory follows the cleaned names through the
 * resident index, starting at the root. For searches, fcbName brings pattern and entry name to the
 * same eleven columns, which fcbMatch compares.
 */
#include "platform/dos_driver/dos_names.h"

#include <cstring>

#include "platform/dos_driver/resident_index.h"
#include "platform/dos_driver/text_length.h"

namespace resident {

namespace {

bool illegalCharacter(uint8_t c) {
    return c <= ' ' || std::strchr("\"*+,/:;<=>?[\\]|", c) != nullptr;
}

// "[.]" or "[n]" with 1 to 5 digits; false for anything else.
bool readSuffix(const char* s, uint16_t n, CleanPath& out) {
    if (n < 3 || s[0] != '[' || s[n - 1] != ']') return false;
    if (n == 3 && s[1] == '.') {
        out.version = 0;
        return true;
    }
    // Five digits at most keep the sum below 100000, so it cannot overflow.
    if (n - 2 > 5) return false;
    uint32_t number = 0;
    for (uint16_t i = 1; i + 1 < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        number = number * 10 + static_cast<uint32_t>(s[i] - '0');
    }
    // "[70000]" is well formed but out of range: the cast below leaves 4464 in `version`, so
    // suffixInRange must be looked at before the number is used.
    out.suffixInRange = number >= 1 && number <= 0xFFFF;
    out.version = static_cast<uint16_t>(number);
    return true;
}

// One name cut to 8.3 into `into`; false when it holds a character DOS refuses.
bool cutName(const char* s, uint16_t n, bool wildcards, char* into) {
    // While `dot` equals n no dot has been seen; a name without one keeps that value and gets no
    // extension.
    uint16_t dot = n;
    for (uint16_t i = 0; i < n; ++i) {
        auto c = static_cast<uint8_t>(s[i]);
        if (c == '.') {
            if (dot != n) return false;  // a second '.'
            dot = i;
            continue;
        }
        if ((c == '*' || c == '?') && wildcards) continue;
        if (illegalCharacter(c)) return false;
    }
    // Refuses a leading dot and also an empty name, for which n and `dot` are both 0.
    if (dot == 0) return false;
    // LONGFILENAME.TEXT becomes LONGFILE.TEX, which fills all 12 bytes and leaves no NUL, so
    // lengths must be taken with a limit of 12. "NAME." loses its dot, as its extension is empty.
    std::memset(into, 0, 12);
    uint16_t base = dot > 8 ? 8 : dot;
    std::memcpy(into, s, base);
    uint16_t ext = dot < n ? static_cast<uint16_t>(n - dot - 1) : 0;
    if (ext > 3) ext = 3;
    if (ext) {
        into[base] = '.';
        std::memcpy(into + base + 1, s + dot + 1, ext);
    }
    return true;
}

uint16_t nameLength(const char* name) {
    return textLength(name, 12);
}

}  // namespace

DosError cleanPath(const char* text, uint16_t length, const char* current, PathUse use,
                   bool rootOnly, CleanPath& out) {
    out = CleanPath{};
    if (length > kMaxPathText) return kPathNotFound;
    char t[kMaxPathText + 1];
    for (uint16_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        t[i] = c == '/' ? '\\' : c;
    }
    if (length == 0) return kPathNotFound;
    uint16_t pos = 0;
    if (t[0] == '\\') {
        pos = 1;
    } else {
        if (rootOnly) return kPathNotFound;
        // The current directory's names come first.
        for (uint16_t i = 0, start = 0;; ++i) {
            if (current[i] == '\\' || current[i] == 0) {
                if (i > start) {
                    if (out.count == kMaxParts) return kPathNotFound;
                    cutName(current + start, static_cast<uint16_t>(i - start), false,
                            out.parts[out.count++]);
                }
                start = static_cast<uint16_t>(i + 1);
                if (current[i] == 0) break;
            }
        }
    }
    // One closing separator is taken off and remembered, so "DIR\" and "DIR" give the same names.
    // A lone "\" is the root and stays as it is; two separators at the end are refused.
    if (length > 1 && t[length - 1] == '\\') {
        out.endsInSeparator = true;
        --length;
        if (t[length - 1] == '\\') return kPathNotFound;
    }
    while (pos < length) {
        uint16_t end = pos;
        while (end < length && t[end] != '\\') ++end;
        const bool last = end == length;
        const char* name = t + pos;
        uint16_t n = static_cast<uint16_t>(end - pos);
        pos = last ? length : static_cast<uint16_t>(end + 1);
        if (n == 0) return kPathNotFound;
        if (n == 1 && name[0] == '.') continue;
        if (n == 2 && name[0] == '.' && name[1] == '.') {
            // ".." also takes back names that came from the current directory, but it cannot climb
            // above the root.
            if (out.count == 0) return kPathNotFound;
            --out.count;
            continue;
        }
        // The suffix has to go before cutName, which refuses '[': "REPORT.TXT[3]" leaves
        // "REPORT.TXT" and version 3. For other uses, or in an earlier name, the bracket makes the
        // path fail.
        if (last && use == PathUse::File) {
            uint16_t open = 0;
            while (open < n && name[open] != '[') ++open;
            if (open < n) {
                if (!readSuffix(name + open, static_cast<uint16_t>(n - open), out))
                    return kPathNotFound;
                out.hasSuffix = true;
                n = open;
            }
        }
        if (out.count == kMaxParts) return kPathNotFound;
        if (!cutName(name, n, last && use == PathUse::Search, out.parts[out.count]))
            return kPathNotFound;
        ++out.count;
    }
    // Every directory must fit the 64-byte answer of INT 21h AH=47h.
    uint16_t directories = use == PathUse::Directory || out.count == 0
                               ? out.count
                               : static_cast<uint16_t>(out.count - 1);
    // Counts the names with one separator between them: "A\BB" is 1 + 1 + 2 = 4.
    // changeDirectoryCall relies on this limit when it writes the names into its fixed buffer.
    uint16_t characters = 0;
    for (uint16_t i = 0; i < directories; ++i)
        characters = static_cast<uint16_t>(characters + (i ? 1 : 0) + nameLength(out.parts[i]));
    return characters > kMaxDirectoryText ? kPathNotFound : kNoError;
}

// Directory 0 is the root, so a count of 0 succeeds without a lookup. Callers pass one less than
// path.count to stop before the last name.
DosError findDirectory(const CleanPath& path, uint16_t count, uint16_t& directory) {
    directory = 0;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t at = findEntry(directory, path.parts[i]);
        if (at == kNoEntry) return kPathNotFound;
        Entry e = loadEntry(at);
        if (!e.directory) return kPathNotFound;
        directory = e.id;
    }
    return kNoError;
}

void fcbName(const char* name, char* fcb) {
    std::memset(fcb, ' ', 11);
    if (name[0] == '.') {  // "." and ".."
        for (uint16_t i = 0; i < 2 && name[i] == '.'; ++i) fcb[i] = '.';
        return;
    }
    uint16_t i = 0;
    auto put = [&](uint16_t at, uint16_t width) {
        // `i` goes on from the base to the extension, and its limit of 12 is needed because a full
        // 8.3 name has no NUL.
        for (uint16_t k = 0; k < width && i < 12 && name[i] && name[i] != '.'; ++k, ++i) {
            if (name[i] == '*') {
                for (; k < width; ++k) fcb[at + k] = '?';
                while (i < 12 && name[i] && name[i] != '.') ++i;
                return;
            }
            fcb[at + k] = name[i];
        }
        while (i < 12 && name[i] && name[i] != '.') ++i;
    };
    put(0, 8);
    if (i < 12 && name[i] == '.') {
        ++i;
        put(8, 3);
    }
}

// '?' also matches a padding blank, so "A?" finds "A". A blank in the pattern matches a blank and
// nothing else, so "*" without an extension finds just names that have none.
bool fcbMatch(const char* pattern, const char* fcb) {
    for (uint16_t i = 0; i < 11; ++i)
        if (pattern[i] != '?' && pattern[i] != fcb[i]) return false;
    return true;
}

bool attributesMatch(uint8_t attributes, uint8_t search) {
    constexpr uint8_t kSelective = 0x02 | 0x04 | 0x10;  // hidden, system, directory
    // Each selective bit an entry carries must be asked for: a directory (10h) is missed by a
    // search for 0 and found by one for 16h. Other bits, such as archive, do not matter.
    return (attributes & kSelective & ~search) == 0;
}

}  // namespace resident
