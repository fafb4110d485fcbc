// The identifiers of ISO 9660: d-characters only (A-Z, 0-9, _), unique within their
// directory. A name outside them keeps its exact form in the Rock Ridge entries.
#pragma once

#include <string>
#include <vector>

namespace iso9660 {

struct Identifier {
    std::string stem;
    std::string extension;  // files only
    bool file = false;
    // As recorded, before any ";N": "STEM.EXT" or "STEM." for a file, "STEM" for a directory.
    std::string recorded() const;
};

struct NameToIdentify {
    std::string name;
    bool file = false;
};

// The identifiers of the names of one directory, in the same order. Names already made
// of d-characters keep them; another name takes its d-character form (a lower-case
// letter upper-cased, any other character '_', a directory's '.' too), and where that
// form is taken, a number at the end of a stem of at most 8 characters.
std::vector<Identifier> identify(const std::vector<NameToIdentify>& names);

// The order of records in a directory: by stem, then extension, each compared as if
// padded with spaces (versions of one identifier then go newest first).
bool recordedBefore(const Identifier& a, const Identifier& b);

}  // namespace iso9660
