/*
 * Compares names in the blank-filled form of directory entries and remembers searched directories
 * under 16-bit numbers. A search gets its number first and stores its listing under it. A later
 * step finds the listing again by that number, or the directory if the listing has been dropped.
 */
#include "pc/dos/find.h"

#include <algorithm>

#include "pc/dos/dos_path.h"

namespace pc {

FcbName fcbName(std::string_view name) {
    FcbName out;
    out.fill(' ');
    // "." and ".." are entries of their own, not a base with an extension.
    if (name == "." || name == "..") {
        std::copy(name.begin(), name.end(), out.begin());
        return out;
    }
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    auto put = [&out](std::string_view part, size_t at, size_t width) {
        for (size_t i = 0; i < width && i < part.size(); ++i) {
            if (part[i] == '*') {
                // Characters after '*' in the same part are ignored: "A*B.C" becomes 'A', seven
                // '?', then 'C' and two blanks.
                std::fill(out.begin() + static_cast<long>(at + i),
                          out.begin() + static_cast<long>(at + width), '?');
                return;
            }
            out[at + i] = part[i];
        }
    };
    put(base, 0, 8);
    put(ext, 8, 3);
    return out;
}

bool fcbMatch(const FcbName& pattern, const FcbName& name) {
    for (size_t i = 0; i < pattern.size(); ++i) {
        // "A?" also matches "A", but "*" alone leaves the extension blank and so matches only
        // names without one.
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    }
    return true;
}

bool attributesMatch(uint8_t entryAttributes, uint8_t searchAttributes) {
    constexpr uint8_t kSelective = 0x02 | 0x04 | 0x10;  // hidden, system, directory
    // A hidden directory (12h) searched with 10h leaves 02h and is refused. Other attribute bits
    // never hide an entry.
    return (entryAttributes & kSelective & ~searchAttributes) == 0;
}

uint16_t SearchTable::idOf(char drive, const DosPath& directory) {
    std::string key = std::string(1, drive) + ":" + directoryText(directory);
    auto it = ids_.find(key);
    if (it != ids_.end()) return it->second;
    // All three go together, since old listings would otherwise answer for new numbers.
    if (directories_.size() >= 0xFFFF) {
        ids_.clear();
        directories_.clear();
        listings_.clear();
    }
    directories_.push_back({drive, DosPath{directory.components, {}}});
    // Taken after the push, so numbers start at 1 and 0 stays invalid.
    auto id = static_cast<uint16_t>(directories_.size());
    ids_[key] = id;
    return id;
}

std::optional<std::pair<char, DosPath>> SearchTable::directory(uint16_t id) const {
    if (id == 0 || id > directories_.size()) return std::nullopt;
    return directories_[id - 1];
}

void SearchTable::storeListing(uint16_t id, std::vector<DirEntry> entries) {
    // Dropping the old listing first avoids evicting another one when the cache is full.
    std::erase_if(listings_, [id](const auto& l) { return l.first == id; });
    if (listings_.size() >= kCachedListings) listings_.erase(listings_.begin());
    listings_.emplace_back(id, std::move(entries));
}

// The pointer holds only until a listing is stored or the table starts afresh.
const std::vector<DirEntry>* SearchTable::listing(uint16_t id) const {
    for (const auto& l : listings_) {
        if (l.first == id) return &l.second;
    }
    return nullptr;
}

}  // namespace pc
