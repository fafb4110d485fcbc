// The text screen as a picture: an SVG drawing of video memory, with the adapter's
// sixteen colours and the code page 437 glyphs, for documentation that shows exactly
// what the program draws.
#pragma once

#include <cstdint>
#include <string>

namespace pc::terminal {

// `video` holds `rows` rows of 80 cells (character, attribute).
std::string screenPictureSvg(const uint8_t* video, int rows);

// Writes the picture to `path` through a temporary file renamed over it, so a reader
// never sees half a picture. False when the file cannot be written.
bool writeScreenPicture(const std::string& path, const uint8_t* video, int rows);

}  // namespace pc::terminal
