// What runs before the program's entry: the DOS version check and the arguments.
#pragma once

namespace platform {

// Copies the host arguments into the PC's memory (argument 0 becomes the program's
// DOS path), checks the DOS version and runs the program's entry; returns the exit code.
int startProgram(int argumentCount, char** arguments);
// The same with another entry in place of the program's (tests).
int startProgramWith(int argumentCount, char** arguments, void (*entry)(int, char**));

}  // namespace platform
