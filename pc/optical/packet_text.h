// Texts that reach the driver inside its request packets: read from the PC's memory
// with every byte checked, and cleaned as DOS cleans names into a path on the volume.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pc/dos/dos_path.h"
#include "pc/drive.h"
#include "pc/memory.h"
#include "volume/volume.h"

namespace pc::optical {

// The text of `length` bytes at `where`, cut at the first NUL; InvalidData when the bytes
// do not all lie inside memory and their segment.
DosResult<std::string> readCountedText(FarAddress where, uint16_t length);
// The NUL-terminated text at `where`; InvalidData when it leaves memory or its segment,
// PathNotFound when it is longer than any DOS path.
DosResult<std::string> readPathText(FarAddress where);

struct PacketPath {
    volume::Path directory;     // from the root
    std::string leaf;           // the last name; empty when the text names the root or ends in '\'
    std::string suffix;         // a version suffix of the leaf, "[3]" or "[.]"
    volume::Path full() const;  // directory and leaf
};

// Cleans a full path text of drive `letter` as DOS cleans the names it is given: an
// "X:" must name this drive (else InvalidDrive), then '\' and the names (a relative text
// is PathNotFound); `use` says whether a version suffix (File) or wild cards (Search)
// may end it.
DosError parsePacketPath(std::string_view text, char letter, PathUse use, PacketPath& out);

// A version suffix: nothing for one this driver cannot serve; 0 for none or "[.]" (the
// newest version); else the version number between the brackets (1 to 65535).
std::optional<uint16_t> parseVersionSuffix(std::string_view suffix);

}  // namespace pc::optical
