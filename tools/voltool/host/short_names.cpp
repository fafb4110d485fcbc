#include "tools/voltool/host/short_names.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "common/cp437.h"
#include "tools/voltool/locale_text.h"
#include "volume/names.h"

namespace voltool {
namespace {

std::string upperCased(const std::string& name) {
    std::string out;
    for (char c : name) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A character as an alias holds it: letters upper-cased, digits and the punctuation a
// DOS name allows as they are, anything else (non-ASCII too) '_'.
char aliasCharacter(char32_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<char>(c);
    if (c != 0 && c < 0x80 && std::strchr("!#$%&'()-@^_`{}~", static_cast<int>(c)))
        return static_cast<char>(c);
    return '_';
}

// The characters of `text` in an alias's form, spaces and dots left out; a byte that is
// no UTF-8 counts as one character.
std::string aliasCharacters(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        char32_t c = 0;
        if (!common::readUtf8(text, at, c)) {
            c = 0xFFFD;
            ++at;
        }
        if (c != ' ' && c != '.') out += aliasCharacter(c);
    }
    return out;
}

// The stem and extension an alias starts from: the name without its leading dots, split
// at its last dot.
void basis(const std::string& name, std::string& stem, std::string& extension) {
    size_t first = name.find_first_not_of('.');
    std::string rest = first == std::string::npos ? "" : name.substr(first);
    size_t dot = rest.rfind('.');
    stem = aliasCharacters(rest.substr(0, dot));
    extension = dot == std::string::npos ? "" : aliasCharacters(rest.substr(dot + 1)).substr(0, 3);
    if (stem.empty()) stem = "_";
}

}  // namespace

std::string hostVolumeName(const std::string& hostName) {
    std::string cp437, why;
    return volumeTextOf(hostName, cp437, why) ? upperCased(cp437) : std::string();
}

std::vector<DosName> dosNames(const std::vector<std::string>& hostNames, bool makeAliases) {
    std::vector<DosName> out(hostNames.size());
    std::set<std::string> taken;
    std::vector<size_t> needAlias;
    // The names that fit come first, so that an alias never takes one of them.
    for (size_t i = 0; i < hostNames.size(); ++i) {
        std::string plain = hostVolumeName(hostNames[i]);
        if (!volume::validName(plain)) {
            out[i] = {makeAliases ? DosName::How::Alias : DosName::How::TooLong, ""};
        } else if (!taken.insert(plain).second) {
            out[i] = {makeAliases ? DosName::How::Alias : DosName::How::Clashing, plain};
        } else {
            out[i] = {DosName::How::Fits, plain};
            continue;
        }
        if (makeAliases) needAlias.push_back(i);
    }
    for (size_t i : needAlias) {
        std::string stem, extension;
        basis(hostNames[i], stem, extension);
        std::string suffix = extension.empty() ? "" : "." + extension;
        // Seven digits give ten million aliases, more than a directory can make of one stem.
        out[i].how = DosName::How::TooLong;
        for (unsigned serial = 1; serial <= 9'999'999; ++serial) {
            std::string tail = "~" + std::to_string(serial);
            std::string alias =
                stem.substr(0, std::min<size_t>(6, 8 - tail.size())) + tail + suffix;
            if (taken.insert(alias).second) {
                out[i] = {DosName::How::Alias, alias};
                break;
            }
        }
    }
    return out;
}

}  // namespace voltool
