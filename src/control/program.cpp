#include "control/program.h"

// Placeholder entry until start-up and the command line are built.
void runProgram(int, char**) {}
