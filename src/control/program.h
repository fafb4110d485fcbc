// The program's entry: start-up, one command or the interactive mode, shut-down.
#pragma once

void runProgram(int argumentCount, char** arguments);
