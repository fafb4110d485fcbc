#include "volume/names.h"

#include <cstring>

namespace volume {
namespace {

bool nameCharacter(unsigned char c) {
    if (c >= 0x80) return true;  // code page characters
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

}  // namespace

bool validName(const std::string& name) {
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8) return false;
    if (dot != std::string::npos && (ext.empty() || ext.size() > 3)) return false;
    for (unsigned char c : base)
        if (!nameCharacter(c)) return false;
    for (unsigned char c : ext)
        if (!nameCharacter(c)) return false;
    return true;
}

bool validLabel(const std::string& label) {
    if (label.size() > kMaxLabelLength) return false;
    for (unsigned char c : label) {
        if (c < 0x20 || c == 0x7f) return false;
        if (std::strchr("*?./\\[]:;|,=+<>\"", c) != nullptr) return false;
    }
    return true;
}

}  // namespace volume
