// What is said on standard error about a command line that is not a complete command.
#pragma once

// Exit code of a run whose command line was not understood and could not be asked
// about (no terminal on standard input).
constexpr int kUsageExit = 2;

// Names the word parseCommandLine could not take (or the last one, when a word is
// missing after it); with `usage`, the usage line follows.
void reportUnclearCommand(int argumentCount, char** arguments, int usage);
