/*
 * Translates between host and DOS names by plain ASCII rules, whatever the locale. dosNameOfHost
 * upper-cases first, then checks the lengths around the first dot and last each character.
 */
#include "pc/drives/host_names.h"

#include <cstring>

namespace pc {

namespace {

bool allowed(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the terminator, so '\0' is ruled out first.
    return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

}  // namespace

std::optional<std::string> dosNameOfHost(std::string_view hostName) {
    std::string name(hostName);
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    size_t dot = name.find('.');
    size_t baseLength = dot == std::string::npos ? name.size() : dot;
    if (baseLength < 1 || baseLength > 8) return std::nullopt;
    if (dot != std::string::npos) {
        size_t extLength = name.size() - dot - 1;
        if (extLength < 1 || extLength > 3) return std::nullopt;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        // "a.b.c" passes the length tests with an extension of 3 and fails here on its second dot.
        if (i != dot && !allowed(name[i])) return std::nullopt;
    }
    return name;
}

std::string hostNameForNew(std::string_view dosName) {
    std::string name(dosName);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

}  // namespace pc
