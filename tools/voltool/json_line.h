// Machine-readable output: one JSON object a line, its text in UTF-8 from the volume's
// code page 437, as log, list, check and verify print it with --json.
#pragma once

#include <cstdint>
#include <string>

namespace voltool {

// A JSON string of DOS text (names and labels are code page 437).
std::string jsonString(const std::string& text);

// The fields of one object, in the order they are added.
class JsonLine {
  public:
    JsonLine& add(const char* name, const std::string& text);
    JsonLine& add(const char* name, const char* text) { return add(name, std::string(text)); }
    JsonLine& add(const char* name, uint64_t number);
    JsonLine& addNull(const char* name);
    JsonLine& addBool(const char* name, bool value);
    // "{...}" with a line end.
    std::string text() const { return "{" + fields_ + "}\n"; }

  private:
    void name(const char* name);
    std::string fields_;
};

}  // namespace voltool
