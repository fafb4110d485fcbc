#include "volume/names.h"

namespace volume {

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
    for (unsigned char c : label)
        if (!labelCharacter(c)) return false;
    return true;
}

}  // namespace volume
