// The /nls switch: the program rewrites the catalogue's slots inside its own executable
// file from a language file (see language_file.h) and ends. The running program keeps
// its texts; the next start shows the new ones.
#pragma once

// Returns, doing nothing, unless the first argument is "/nls" in any letter case; then
// translates when exactly one more argument names the language file, and ends the
// program (0, or 255 after a failure report).
void checkTranslationSwitch(int argumentCount, char** arguments);
