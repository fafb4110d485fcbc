// The presenter: shows the machine's text screen on the user's terminal and feeds the
// terminal's keys to the BIOS keyboard.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "pc/bios/bios.h"
#include "pc/machine_config.h"
#include "pc/terminal/input.h"

struct screen;

namespace pc::terminal {

class Presenter : public VideoListener {
  public:
    explicit Presenter(Machine& machine);
    ~Presenter() override;
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    void screenChanged(uint16_t cells) override;
    void cursorChanged() override;

    // The keyboard's source: moves keys into the BIOS buffer (see Keyboard::Source).
    bool feedKeys(bool wait);
    // Leaves full-screen mode and puts the terminal's modes back.
    void leave();

  private:
    bool takeOver();
    void paint(bool everything);
    void drawCell(int row, int column, uint16_t cell);
    short pairFor(uint8_t attribute);
    void handleResize();
    // Ctrl-Z in full-screen mode: stops the job with the terminal given back, takes it
    // again when continued. False when there is no job control to stop.
    bool suspend();
    void consoleOutput(int handle, const uint8_t* bytes, size_t length);
    void useLineInput();
    bool screenDiffersFromStart() const;

    Machine& machine_;
    TerminalInput input_;
    bool inputIsTerminal_;
    bool outputIsTerminal_;
    bool errorIsTerminal_;
    bool lineInputSet_ = false;
    bool fullScreen_ = false;
    bool takeOverFailed_ = false;
    bool unicode_ = true;
    bool colours_ = false;
    bool followCursor_ = false;
    bool cursorShown_ = true;
    bool cursorDirty_ = false;
    int shownTop_ = -1;
    ::screen* screen_ = nullptr;
    FILE* out_ = nullptr;
    // The screen as the program found it; what the terminal shows, by terminal row.
    std::array<uint8_t, kMaxTextRows * 80 * 2> start_{};
    std::array<uint16_t, kMaxTextRows * 80> shown_{};
    std::array<short, 256> pairs_{};  // colour pair of each attribute; 0: none yet
    short nextPair_ = 1;
    std::string deferredErrors_;
    std::string leaveSequence_;  // the bytes that leave full-screen mode
};

}  // namespace pc::terminal
