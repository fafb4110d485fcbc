// The one place DOS path texts become DosPaths: upper case, '/' as '\', the drive
// letter, "." and "..", the 8.3 cut, illegal characters and the length limits.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "pc/drive.h"

namespace pc {

// The longest directory part (as INT 21h AH=47h shows it, without drive and leading
// backslash) and the longest path text DOS accepts, terminators not counted.
constexpr size_t kMaxDirectoryText = 63;
constexpr size_t kMaxPathText = 127;

enum class PathUse : uint8_t {
    File,       // open, create, attributes: a version suffix may end the last name
    Directory,  // change directory
    Search,     // find first: wild cards in the last name
};

struct CleanPath {
    char drive = 'C';
    DosPath path;
    bool endsInSeparator = false;  // "C:\DIR\": the text ended in a backslash
};

// Current directory of a drive letter, or nullptr when no drive has that letter.
using CurrentDirectoryOf = std::function<const DosPath*(char letter)>;

DosResult<CleanPath> cleanDosPath(std::string_view text, char currentDrive,
                                  const CurrentDirectoryOf& currentDirectory, PathUse use);

// "DIR\SUB" for the components {"DIR", "SUB"}; "" for the root.
std::string joinComponents(const DosPath& path, size_t count);
std::string directoryText(const DosPath& path);

// Characters a DOS file name may not hold (besides control characters and blanks).
bool illegalNameCharacter(uint8_t c);

}  // namespace pc
