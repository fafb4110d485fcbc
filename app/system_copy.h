// /nls rewrites the executable the program runs from. The one the system's package
// installed serves every user of the machine, so the launcher says so and points to a
// copy before the translation runs.
#pragma once

#include <string>

// Whether `executable` is one of the files that the package list `packageList` (one
// path a line, as dpkg keeps it) names.
bool packagedFile(const std::string& executable, const std::string& packageList);

// With "/nls" as the first argument (any case) and the running executable installed by
// the system's package: a note on standard error.
void noteSystemTranslation(int argc, char** argv);
