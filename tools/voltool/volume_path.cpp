#include "tools/voltool/volume_path.h"

#include <cctype>

#include "common/cp437.h"
#include "tools/voltool/locale_text.h"
#include "tools/voltool/session.h"
#include "volume/path_text.h"

namespace voltool {

bool parseVolumePath(const std::string& text, bool allowVersion, VolumePath& out,
                     std::string& why) {
    out = VolumePath{};
    // An image is one volume, whatever drive it is shown as: "E:\\X" would otherwise be
    // a name "E:" in the root, refused later with a puzzling "path not found".
    if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]))) {
        std::string rest = text.substr(2);
        if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) rest.insert(0, "\\");
        why = text + ": drive letters are not used in volume paths; write " + rest;
        return false;
    }
    // A name is given in the locale's characters, as it is shown, and held in code page
    // 437 (a character the code page lacks is refused); text that is none of the locale's
    // is taken as the code page's own bytes.
    std::string body;
    if (!volumeTextOf(text, body, why)) return false;
    size_t open = body.find('[');
    if (open != std::string::npos) {
        if (!allowVersion) {
            why = "a version suffix is not accepted here";
            return false;
        }
        if (body.back() != ']') {
            why = "a version suffix must end in ]";
            return false;
        }
        std::string suffix = body.substr(open + 1, body.size() - open - 2);
        body.resize(open);
        volume::VersionSuffix read = volume::readVersionSuffix(suffix);
        if (read.kind == volume::VersionSuffix::Kind::Malformed) {
            why = "bad version number [" + suffix + "]";
            return false;
        }
        if (read.kind == volume::VersionSuffix::Kind::Number) {
            if (!volume::versionInRange(read.number)) {
                why = "version numbers run from 1 to " + std::to_string(volume::kMaxVersionNumber);
                return false;
            }
            out.version = static_cast<uint16_t>(read.number);
        }
        out.versioned = true;
    }
    std::string part;
    for (size_t i = 0; i <= body.size(); ++i) {
        char c = i < body.size() ? body[i] : '\\';
        if (c == '\\' || c == '/') {
            if (!part.empty())
                out.path.push_back(part);
            else if (i != 0 && i != body.size()) {
                why = "empty path component in " + text;
                return false;
            }
            part.clear();
        } else {
            part += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
    if (out.versioned && out.path.empty()) {
        why = "the root has no versions";
        return false;
    }
    return true;
}

bool takeVolumePath(const std::string& text, bool allowVersion, VolumePath& out) {
    std::string why;
    if (parseVolumePath(text, allowVersion, out, why)) return true;
    complain(why);
    return false;
}

}  // namespace voltool
