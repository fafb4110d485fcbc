// What brings the user's terminal back, in a form a signal handler may use: the
// terminal modes as they were at start and the bytes that leave full-screen mode.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace pc::terminal {

// Keeps the modes of standard input and output, where they are terminals.
void saveTerminalModes();
// Puts the kept modes back (normal path).
void restoreTerminalModes();
// The bytes that leave full-screen mode; empty while the terminal is not taken over.
void setLeaveSequence(std::string_view bytes);
// Signals that end the program restore the terminal first, then take their usual
// course (the process ends by that signal). SIGWINCH is noted for takeResize.
void installSignalHandlers();
// True once after each change of the terminal's size.
bool takeResize();

// Output in line mode, noted for the end: text that did not finish its line leaves the
// terminal's cursor behind it, where the shell's prompt would start. The end of the
// program (normal, or by a signal) then adds the line end a DOS shell would, on the
// terminal only; files and pipes keep exactly what the program wrote.
void noteLineOutput(int fd, std::span<const uint8_t> bytes);
void endOpenLine();

}  // namespace pc::terminal
