// The DOS names of one host directory's names: a name that fits 8.3 once upper-cased
// keeps that form; with aliases asked for, every other name gets one as DOS makes its
// aliases of long names: the characters a DOS name cannot hold (those outside code
// page 437, and here every one outside ASCII, so that the alias can be typed back) as
// '_', spaces and all dots but the last left out, at most six characters of the name,
// '~' and the lowest number that no other name of the directory has, and the extension
// cut to three. Aliases follow the names' order, so the same names always get the same
// aliases.
#pragma once

#include <string>
#include <vector>

namespace voltool {

struct DosName {
    enum class How {
        Fits,      // the name itself, upper-cased
        Alias,     // an alias made for it
        TooLong,   // it does not fit, and no alias was asked for
        Clashing,  // upper-cased it is another name of the directory, and no alias was asked
    };
    How how = How::Fits;
    std::string name;  // Fits, Alias: the DOS name; Clashing: the name it meets
};

// A host name as the volume would hold it if it fits: its characters in code page 437,
// as a volume path typed in them is read (bytes that are no text of the locale as the
// code page's own), ASCII letters upper-cased; "" where the code page lacks a character.
std::string hostVolumeName(const std::string& hostName);

// The DOS names of `hostNames` (one directory's, in the order they are taken), in order.
std::vector<DosName> dosNames(const std::vector<std::string>& hostNames, bool makeAliases);

}  // namespace voltool
