#include "tools/iso9660/identifiers.h"

#include <set>

namespace iso9660 {
namespace {

bool dCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string dCharacters(const std::string& text) {
    std::string out;
    for (char c : text)
        out += dCharacter(c) ? c : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : '_';
    return out;
}

Identifier plainForm(const NameToIdentify& n) {
    Identifier id;
    id.file = n.file;
    size_t dot = n.file ? n.name.find('.') : std::string::npos;
    id.stem = dCharacters(n.name.substr(0, dot));
    if (dot != std::string::npos) id.extension = dCharacters(n.name.substr(dot + 1));
    return id;
}

// What must differ between identifiers of one directory: the name a reader shows once
// it drops ";N" and a lone '.', so that no two entries look alike there either.
std::string shown(const Identifier& id) {
    return id.extension.empty() ? id.stem : id.stem + "." + id.extension;
}

}  // namespace

std::string Identifier::recorded() const {
    return file ? stem + "." + extension : stem;
}

std::vector<Identifier> identify(const std::vector<NameToIdentify>& names) {
    std::vector<Identifier> out(names.size());
    std::vector<bool> done(names.size(), false);
    std::set<std::string> taken;
    // Names that are d-characters already first: they keep their own form.
    for (size_t i = 0; i < names.size(); ++i) {
        Identifier id = plainForm(names[i]);
        if (shown(id) == names[i].name && taken.insert(shown(id)).second) {
            out[i] = id;
            done[i] = true;
        }
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (done[i]) continue;
        Identifier id = plainForm(names[i]);
        std::string stem = id.stem;
        for (unsigned serial = 1; !taken.insert(shown(id)).second; ++serial) {
            std::string digits = std::to_string(serial);
            id.stem = stem.substr(0, 8 - digits.size()) + digits;
        }
        out[i] = id;
    }
    return out;
}

bool recordedBefore(const Identifier& a, const Identifier& b) {
    // Every d-character sorts after the space, so padding changes nothing that a plain
    // comparison, in which a prefix comes first, does not already do.
    if (a.stem != b.stem) return a.stem < b.stem;
    return a.extension < b.extension;
}

}  // namespace iso9660
