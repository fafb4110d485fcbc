/*
 * Builds a JSON object's fields as one growing string: each add writes its key through name(),
 * then appends the value in its own form, and text() puts the braces round the result.
 */
#include "tools/voltool/json_line.h"

#include <cstdio>

#include "common/cp437.h"

namespace voltool {

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            common::appendUtf8(out, common::cp437ToUnicode(c));
        }
    }
    return out + "\"";
}

// Only the first field finds fields_ empty, so no comma leads. The key goes in unescaped and must
// hold no quote, backslash or control character.
void JsonLine::name(const char* name) {
    if (!fields_.empty()) fields_ += ',';
    fields_ += '"';
    fields_ += name;
    fields_ += "\":";
}

JsonLine& JsonLine::add(const char* field, const std::string& text) {
    name(field);
    fields_ += jsonString(text);
    return *this;
}

JsonLine& JsonLine::add(const char* field, uint64_t number) {
    name(field);
    fields_ += std::to_string(number);
    return *this;
}

JsonLine& JsonLine::addNull(const char* field) {
    name(field);
    fields_ += "null";
    return *this;
}

JsonLine& JsonLine::addBool(const char* field, bool value) {
    name(field);
    fields_ += value ? "true" : "false";
    return *this;
}

}  // namespace voltool
