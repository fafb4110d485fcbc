// Which host names a DOS program can see, and the host names DOS names get.
//
// A host name is visible when, upper-cased, it is a valid 8.3 name: 1 to 8 characters,
// optionally '.' and 1 to 3 more, all of them ASCII letters, digits or
// ! # $ % & ' ( ) - @ ^ _ ` { } ~. Every other host name (long names, names with
// blanks, several dots, a leading dot, non-ASCII bytes) is hidden from listings and
// cannot be opened. When two host names differ only in case, the one that sorts first
// byte by byte is the visible one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The DOS name of a host name, or nothing when the host name is hidden.
std::optional<std::string> dosNameOfHost(std::string_view hostName);
// The host name a new file or directory gets: the DOS name in lower case.
std::string hostNameForNew(std::string_view dosName);

}  // namespace pc
