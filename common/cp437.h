// Code page 437 as the display shows it, and back: the glyphs of all 256 codes,
// including the symbols the adapter draws for the control codes.
#pragma once

#include <cstdint>
#include <string>

namespace common {

char32_t cp437ToUnicode(uint8_t code);
// The code that shows `character`, or -1 when code page 437 has none.
int unicodeToCp437(char32_t character);

// Appends `character` (at most U+FFFF, as every glyph of the code page is) as UTF-8.
void appendUtf8(std::string& out, char32_t character);

}  // namespace common
