// The command-line grammar: OPINIT, PROMOTE, VLIST and ERADICATE with their options.
#pragma once

// Fills RequestState from the (upper-cased) arguments and runs the command: 1 when a
// command operation was called, whatever its outcome; 0 when the line was not one
// complete valid command and nothing ran. Prints nothing.
int parseCommandLine(int argumentCount, char** arguments);
// After parseCommandLine returned 0: the index of the first argument it could not
// take, or the argument count when the line ended before the command was complete.
int unclearArgument();

// The operations of the four command words, in the order OPINIT, PROMOTE, VLIST,
// ERADICATE (VLIST runs its non-interactive form). Defined beside the parser with the
// real operations; a test program defines its own table to see which one ran.
constexpr int kCommandCount = 4;
using CommandOperation = void (*)();
extern const CommandOperation commandOperations[kCommandCount];
