#include "volume/path_text.h"

namespace volume {

std::string showPath(const Path& path) {
    std::string text;
    appendPath(text, path);
    return text;
}

void appendPath(std::string& text, const Path& path) {
    if (path.empty()) text += '\\';
    for (const std::string& part : path) {
        text += '\\';
        text += part;
    }
}

VersionSuffix readVersionSuffix(std::string_view inside) {
    if (inside == ".") return {VersionSuffix::Kind::Newest, 0};
    if (inside.empty() || inside.size() > kMaxVersionDigits) return {};
    uint32_t number = 0;
    for (char c : inside) {
        if (c < '0' || c > '9') return {};
        number = number * 10 + static_cast<uint32_t>(c - '0');
    }
    return {VersionSuffix::Kind::Number, number};
}

}  // namespace volume
