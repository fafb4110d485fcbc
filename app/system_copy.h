// /nls rewrites the executable the program runs from. The one the system's package
// installed serves every user of the machine, so the launcher says so and points to a
// copy before the translation runs.
#pragma once

#include <string>

// Whether `executable` (a path with no symbolic link left) is the program installed for
// the system at `installedPath` (where the package puts it).
bool installedProgram(const std::string& executable, const std::string& installedPath);

// With "/nls" as the first argument (any case) and the running executable the installed
// one: a note on standard error.
void noteSystemTranslation(int argc, char** argv);
