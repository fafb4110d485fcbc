// Code page 437 as the display shows it, and back: the glyphs of all 256 codes,
// including the symbols the adapter draws for the control codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace common {

char32_t cp437ToUnicode(uint8_t code);
// The code that shows `character`, or -1 when code page 437 has none.
int unicodeToCp437(char32_t character);

// Appends `character` (at most U+FFFF, as every glyph of the code page is) as UTF-8.
void appendUtf8(std::string& out, char32_t character);

// Reads the UTF-8 character of `text` at `at` and moves past it; false, `at` unmoved,
// for a malformed one (a stray or cut byte, an overlong form, a surrogate, past U+10FFFF).
bool readUtf8(std::string_view text, size_t& at, char32_t& character);

// UTF-8 text in code page 437. On failure `at` is the byte offset of the first character
// the code page lacks (`missing`, 0 when the bytes there are no UTF-8 at all).
struct Cp437Text {
    bool ok = true;
    std::string text;
    size_t at = 0;
    char32_t missing = 0;
};
Cp437Text utf8ToCp437(std::string_view text);

}  // namespace common
