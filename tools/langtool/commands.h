// The commands of langtool; each returns the process exit code.
#pragma once

#include <optional>
#include <string>

namespace langtool {

// export PROGRAM LANGFILE: the language file of the executable's current texts.
int exportCommand(const std::string& program, const std::string& languageFile);
// check LANGFILE: every line the translation would cut, shift or refuse.
int checkCommand(const std::string& languageFile);

// Prints "langtool: <text>" on stderr.
void complain(const std::string& text);
// The bytes of a host file; nothing (after complaining) when it cannot be read.
std::optional<std::string> readHostFile(const std::string& path);

}  // namespace langtool
