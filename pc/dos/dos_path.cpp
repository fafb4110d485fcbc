/*
 * Turns a DOS path text into a drive and a list of 8.3 names, and joins such lists back into text.
 * Cleaning upper-cases a copy, settles the drive, starts from the root or that drive's current
 * directory, then takes the names from left to right. Each name is checked and cut before it is
 * added, and the first bad one ends the work with an error. The directory length is tested last,
 * on the finished list.
 */
#include "pc/dos/dos_path.h"

#include <cstring>

#include "volume/path_text.h"

namespace pc {

namespace {

// Splits "NAME[3]" or "NAME[.]" into the name and the suffix; false when a '[' is
// there but the rest is no suffix the drives understand.
bool splitVersionSuffix(std::string& name, std::string& suffix) {
    size_t open = name.find('[');
    if (open == std::string::npos) return true;
    std::string tail = name.substr(open);
    // At least one character must stand between the brackets: "A[]" fails here. "NAME[3]" leaves
    // the name "NAME" and the suffix "[3]", brackets kept.
    if (tail.size() < 3 || tail.back() != ']') return false;
    std::string_view inside = std::string_view(tail).substr(1, tail.size() - 2);
    if (volume::readVersionSuffix(inside).kind == volume::VersionSuffix::Kind::Malformed)
        return false;
    suffix = tail;
    name.resize(open);
    return true;
}

// One name in 8.3 form: the base cut to 8, the extension to 3, a trailing '.' dropped.
DosError cutToEightThree(std::string& name, bool wildcards) {
    for (char ch : name) {
        auto c = static_cast<uint8_t>(ch);
        // The wild cards are also in the illegal set, so a search pattern must skip that test.
        if ((c == '*' || c == '?') && wildcards) continue;
        if (c != '.' && illegalNameCharacter(c)) return DosError::PathNotFound;
    }
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    // ".TXT" fails for its empty base, "A.B.C" for its second dot. "LONGFILENAME.TEXT" passes and
    // becomes "LONGFILE.TEX".
    if (base.empty() || ext.find('.') != std::string::npos) return DosError::PathNotFound;
    if (base.size() > 8) base.resize(8);
    if (ext.size() > 3) ext.resize(3);
    name = ext.empty() ? base : base + "." + ext;
    return DosError::None;
}

}  // namespace

bool illegalNameCharacter(uint8_t c) {
    // '.' is not in the set, so callers must judge dots themselves. Bytes above 7Fh pass.
    return c <= ' ' || std::strchr("\"*+,/:;<=>?[\\]|", c) != nullptr;
}

std::string joinComponents(const DosPath& path, size_t count) {
    std::string text;
    for (size_t i = 0; i < count && i < path.components.size(); ++i) {
        if (i) text += '\\';
        text += path.components[i];
    }
    return text;
}

std::string directoryText(const DosPath& path) {
    return joinComponents(path, path.components.size());
}

DosResult<CleanPath> cleanDosPath(std::string_view text, char currentDrive,
                                  const CurrentDirectoryOf& currentDirectory, PathUse use) {
    DosResult<CleanPath> result;
    // A failed result may hold a half-built path, so callers must look at the error first.
    auto fail = [&result](DosError e) {
        result.error = e;
        return result;
    };
    if (text.size() > kMaxPathText) return fail(DosError::PathNotFound);
    std::string t(text);
    for (char& c : t) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == '/') c = '\\';
    }

    CleanPath& clean = result.value;
    clean.drive = currentDrive;
    if (t.size() >= 2 && t[1] == ':') {
        if (t[0] < 'A' || t[0] > 'Z') return fail(DosError::InvalidDrive);
        clean.drive = t[0];
        t.erase(0, 2);
    }
    // "D:FILE" starts from the current directory of D:, whichever drive is current.
    const DosPath* current = currentDirectory(clean.drive);
    if (!current) return fail(DosError::InvalidDrive);
    if (t.empty()) return fail(DosError::PathNotFound);

    std::vector<std::string>& parts = clean.path.components;
    size_t pos = 0;
    if (t[0] == '\\') {
        pos = 1;
    } else {
        // A copy, so that ".." below cannot change the drive's stored directory.
        parts = current->components;
    }
    // A lone "\" keeps its backslash and gives the root: the loop below then has nothing to read.
    if (t.size() > 1 && t.back() == '\\') {
        clean.endsInSeparator = true;
        t.pop_back();
        if (t.back() == '\\') return fail(DosError::PathNotFound);
    }
    while (pos < t.size()) {
        size_t end = t.find('\\', pos);
        bool finalName = end == std::string::npos;
        std::string name = t.substr(pos, finalName ? std::string::npos : end - pos);
        pos = finalName ? t.size() : end + 1;
        if (name.empty()) return fail(DosError::PathNotFound);  // "A\\B", "\\\\"
        if (name == ".") continue;
        if (name == "..") {
            // DOS refuses to climb above the root instead of staying there.
            if (parts.empty()) return fail(DosError::PathNotFound);
            parts.pop_back();
            continue;
        }
        // The suffix must go before the 8.3 cut, which refuses brackets. With the other uses a '['
        // therefore ends in PathNotFound.
        if (finalName && use == PathUse::File &&
            !splitVersionSuffix(name, clean.path.versionSuffix))
            return fail(DosError::PathNotFound);
        DosError e = cutToEightThree(name, finalName && use == PathUse::Search);
        if (e != DosError::None) return fail(e);
        parts.push_back(name);
    }
    // Every directory must fit the 64-byte answer of INT 21h AH=47h.
    size_t directories =
        use == PathUse::Directory || parts.empty() ? parts.size() : parts.size() - 1;
    // For File and Search the last component is a name and does not count. The test is needed
    // besides the text limit because a relative text is added to the current directory.
    if (joinComponents(clean.path, directories).size() > kMaxDirectoryText)
        return fail(DosError::PathNotFound);
    return result;
}

}  // namespace pc
