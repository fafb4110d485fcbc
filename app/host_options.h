// The conventions of a host command-line tool, answered by the launcher before the
// emulated PC starts, and only when the option is the sole argument: every other
// command line reaches the program unchanged.
#pragma once

// Prints the usage or the version and returns true when argv is exactly one of
// "--help" or "--version"; false otherwise, with nothing printed.
bool answerHostOption(int argc, char** argv);
