// The user's terminal as the emulated PC's display and keyboard.
//
// Until the program first fills the whole screen with something new, the terminal
// stays as it is: standard output is plain text that can be piped. From then on the
// text screen is shown on the terminal's alternate screen (code page 437 as Unicode,
// attributes as colours, the BIOS cursor), DOS output to handle 1 is written at the
// BIOS cursor, and Ctrl-C is Ctrl-Break. The terminal comes back on every way out:
// the program's end, an exit through a fatal report, a signal, an abort.
//
// Keys come from standard input: the terminal's keys, or the bytes of a pipe or file,
// whose end ends the program (exit code pc::kInputEndedExit) instead of a wait
// that would never finish.
#pragma once

namespace pc {
class Machine;
struct MachineConfig;
}  // namespace pc

namespace pc::terminal {

// Settings that come from the user's terminal, applied before the machine boots: a
// terminal narrower than 80 columns puts the adapter into a 40-column mode; standard
// input that is no terminal is a file to DOS.
void adaptConfig(MachineConfig& config);

// Connects a booted machine to the user's terminal.
void attachTerminal(Machine& machine);

}  // namespace pc::terminal
