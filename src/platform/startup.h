// What runs before the program's entry: the DOS version check and the arguments.
#pragma once

namespace platform {

// Copies the host arguments into the PC's memory (argument 0 becomes the program's
// DOS path), checks the DOS version and runs `entry`; returns the exit code. The entry
// is handed in by the executable, so the platform layer depends on no part of the
// program above it.
int startProgram(int argumentCount, char** arguments, void (*entry)(int, char**));

}  // namespace platform
