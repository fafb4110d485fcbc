// Names and bytes from outside the tool (a host directory's entries, an image's records)
// as the terminal is shown them: never a control character, which could move the cursor,
// clear the screen or retitle the window, and the volume's code page 437 in the locale's
// characters, as the program shows it.
#pragma once

#include <string>

#include "volume/volume.h"

namespace voltool {

// `text` with each control character (C0, DEL, and C1 as UTF-8 writes it) and each byte
// that is no UTF-8 written as \xHH; the rest as it is.
std::string escapedText(const std::string& text);

// A name or path of the volume (code page 437) in the locale's characters, its control
// codes written as \xHH (no name the volume takes holds one; a hostile image's may).
std::string volumeText(const std::string& cp437);

// "\DIR\NAME.EXT" as volumeText shows it.
std::string shownPath(const volume::Path& path);

}  // namespace voltool
