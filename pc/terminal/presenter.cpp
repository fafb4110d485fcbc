#include "pc/terminal/presenter.h"

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <memory>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>

#include "common/cp437.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/terminal/key_decoder.h"
#include "pc/terminal/output_charset.h"
#include "pc/terminal/restore.h"
#include "pc/terminal/screen_model.h"
#include "pc/terminal/screen_picture.h"
#include "pc/terminal/terminal.h"

// curses defines these as macros; nothing below wants them.
#undef clear
#undef erase
#undef move
#undef refresh
#undef timeout

namespace pc::terminal {

namespace {

// The key word the terminal's Ctrl-Z decodes to.
const uint16_t kCtrlZ = keyWordForAscii(0x1A);

// The text screen's bytes: its rows of 80 cells of character and attribute.
uint32_t screenBytes(const Bios& bios) {
    return uint32_t{std::min(bios.rows(), kMaxTextRows)} * kScreenColumns * 2;
}

// The documentation's picture of the screen, when the machine asks for one: after every
// change, and whenever the program waits for a key (teletype output tells no one).
void writePicture(Machine& machine) {
    const std::string& picture = machine.config().picture;
    if (picture.empty()) return;
    const Bios& bios = machine.bios();
    const uint32_t bytes = screenBytes(bios);
    if (const uint8_t* video = memory().at({0, bios.screenSegment()}, bytes)) {
        writeScreenPicture(picture, video, static_cast<int>(bytes / (kScreenColumns * 2)));
    }
}

void writeAll(int fd, const uint8_t* bytes, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, bytes, length);
        if (n <= 0) return;  // a closed pipe loses output, never the program
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

std::unique_ptr<OutputCharset>& outputCharset() {
    static std::unique_ptr<OutputCharset> charset;
    return charset;
}

void lineSink(int handle, std::span<const uint8_t> bytes) {
    int fd = handle == 2 ? STDERR_FILENO : STDOUT_FILENO;
    if (outputCharset()) bytes = outputCharset()->convert(bytes);
    writeAll(fd, bytes.data(), bytes.size());
    noteLineOutput(fd, bytes);
}

// A terminfo string capability, or "" when the terminal has none.
std::string capability(const char* name) {
    char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
    return s;
}

winsize terminalSize() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return {};
    return size;
}

std::unique_ptr<Presenter>& presenter() {
    static std::unique_ptr<Presenter> p;
    return p;
}

}  // namespace

Presenter::Presenter(Machine& machine)
    : machine_(machine),
      input_(STDIN_FILENO),
      inputIsTerminal_(::isatty(STDIN_FILENO) != 0),
      outputIsTerminal_(::isatty(STDOUT_FILENO) != 0),
      errorIsTerminal_(::isatty(STDERR_FILENO) != 0) {
    input_.setInterruptHook([this] { handleResize(); });
    const Bios& bios = machine_.bios();
    if (uint8_t* p = memory().at({0, bios.screenSegment()}, screenBytes(bios))) {
        std::memcpy(start_.data(), p, screenBytes(bios));
    }
}

Presenter::~Presenter() {
    leave();
}

bool Presenter::screenDiffersFromStart() const {
    const Bios& bios = machine_.bios();
    const uint8_t* p = memory().at({0, bios.screenSegment()}, screenBytes(bios));
    return p != nullptr && std::memcmp(p, start_.data(), screenBytes(bios)) != 0;
}

void Presenter::screenChanged(uint16_t cells) {
    writePicture(machine_);
    if (!fullScreen_) {
        // The first refresh of the whole screen that shows something new takes the
        // terminal over; reading the user's screen back changes nothing and does not.
        if (cells < kScreenColumns * kScreenRows || !screenDiffersFromStart() || !takeOver()) {
            return;
        }
    }
    if (cells >= kScreenColumns * kScreenRows) followCursor_ = false;
    paint(false);
    feedKeys(false);  // a Ctrl-C typed meanwhile breaks in now, as the keyboard interrupt would
}

void Presenter::cursorChanged() {
    if (fullScreen_) cursorDirty_ = true;  // shown with the next paint or wait for keys
}

bool Presenter::takeOver() {
    if (!outputIsTerminal_ || takeOverFailed_) return false;
    std::setlocale(LC_CTYPE, "");
    unicode_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    int fd = ::dup(STDOUT_FILENO);
    out_ = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    if (out_ != nullptr) screen_ = newterm(nullptr, out_, stdin);
    if (screen_ == nullptr) {
        takeOverFailed_ = true;
        if (out_) std::fclose(out_);
        out_ = nullptr;
        static const char note[] = "The terminal type is unknown; the screen is not shown.\n";
        writeAll(STDERR_FILENO, reinterpret_cast<const uint8_t*>(note), sizeof note - 1);
        return false;
    }
    set_term(screen_);
    raw();  // Ctrl-C arrives as a byte: it is Ctrl-Break from now on
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);
    typeahead(-1);
    scrollok(stdscr, FALSE);
    colours_ = has_colors();
    if (colours_) {
        start_color();
        use_default_colors();
    }
    // Writing the last column must not wrap and scroll the terminal.
    putp(capability("rmam").c_str());
    leaveSequence_ =
        capability("sgr0") + capability("cnorm") + capability("smam") + capability("rmcup");
    setLeaveSequence(leaveSequence_);
    fullScreen_ = true;
    shownTop_ = -1;
    cursorShown_ = true;
    machine_.setConsoleSink([this](int handle, std::span<const uint8_t> bytes) {
        consoleOutput(handle, bytes.data(), bytes.size());
    });
    ::clearok(curscr, TRUE);
    return true;
}

void Presenter::leave() {
    if (fullScreen_) {
        fullScreen_ = false;
        setLeaveSequence({});
        putp(capability("smam").c_str());
        endwin();
        delscreen(screen_);
        screen_ = nullptr;
        std::fclose(out_);
        out_ = nullptr;
        machine_.setConsoleSink(lineSink);
        if (!deferredErrors_.empty()) {
            lineSink(2, {reinterpret_cast<const uint8_t*>(deferredErrors_.data()),
                         deferredErrors_.size()});
            deferredErrors_.clear();
        }
    }
    restoreTerminalModes();
    lineInputSet_ = false;
}

short Presenter::pairFor(uint8_t attribute) {
    if (!colours_ || attribute == 0x07) return 0;
    uint8_t key = attribute & 0x7F;
    if (pairs_[key] != 0) return pairs_[key];
    CellStyle s = styleOf(attribute);
    int foreground = s.foreground + (s.bright && COLORS >= 16 ? 8 : 0);
    if (nextPair_ >= COLOR_PAIRS) return 0;  // out of pairs: the default colours
    init_pair(nextPair_, static_cast<short>(foreground), static_cast<short>(s.background));
    pairs_[key] = nextPair_;
    return nextPair_++;
}

void Presenter::drawCell(int row, int column, uint16_t cell) {
    uint8_t code = static_cast<uint8_t>(cell);
    uint8_t attribute = static_cast<uint8_t>(cell >> 8);
    CellStyle s = styleOf(attribute);
    attr_t a = A_NORMAL;
    if (s.blink) a |= A_BLINK;
    if (colours_) {
        if (s.bright && COLORS < 16) a |= A_BOLD;
    } else {
        if (s.bright) a |= A_BOLD;
        if ((attribute & 0x70) != 0) a |= A_REVERSE;
    }
    short pair = pairFor(attribute);
    if (unicode_) {
        wchar_t text[2] = {static_cast<wchar_t>(common::cp437ToUnicode(code)), 0};
        cchar_t c;
        setcchar(&c, text, a, pair, nullptr);
        mvwadd_wch(stdscr, row, column, &c);
    } else {
        FallbackGlyph g = fallbackGlyph(code);
        chtype ch = g.lineDrawing ? NCURSES_ACS(g.ascii) : static_cast<chtype>(g.ascii);
        mvwaddch(stdscr, row, column, ch | a | COLOR_PAIR(pair));
    }
}

void Presenter::paint(bool everything) {
    if (!fullScreen_) return;
    if (takeResize()) handleResize();
    const Bios& bios = machine_.bios();
    const uint8_t* video = memory().at({0, bios.screenSegment()}, screenBytes(bios));
    if (video == nullptr) return;
    uint16_t position = bios.cursorPosition();
    int cursorRow = position >> 8, cursorColumn = position & 0xFF;
    bool cursorVisible = !bios.cursorHidden();
    const int screenRows = static_cast<int>(screenBytes(bios) / (kScreenColumns * 2));
    int top = viewTop(LINES, screenRows, cursorRow, followCursor_ || cursorVisible);
    if (top != shownTop_) everything = true;
    int rows = std::min(LINES, screenRows - top);
    int shownColumns = std::min(COLS, kScreenColumns);
    for (int r = 0; r < rows; ++r) {
        const uint8_t* line = video + 2 * (top + r) * kScreenColumns;
        for (int c = 0; c < shownColumns; ++c) {
            uint16_t cell = static_cast<uint16_t>(line[2 * c] | (line[2 * c + 1] << 8));
            uint16_t& shown = shown_[r * kScreenColumns + c];
            if (!everything && shown == cell) continue;
            shown = cell;
            drawCell(r, c, cell);
        }
    }
    shownTop_ = top;
    bool inView = cursorRow >= top && cursorRow - top < LINES && cursorColumn < COLS;
    bool show = cursorVisible && inView;
    if (show != cursorShown_) {
        curs_set(show ? 1 : 0);
        cursorShown_ = show;
    }
    leaveok(stdscr, show ? FALSE : TRUE);
    if (show) wmove(stdscr, cursorRow - top, cursorColumn);
    cursorDirty_ = false;
    wnoutrefresh(stdscr);
    doupdate();
}

void Presenter::handleResize() {
    if (!fullScreen_) return;
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resizeterm(size.ws_row, size.ws_col);
    }
    ::werase(stdscr);
    ::clearok(curscr, TRUE);
    paint(true);
}

bool Presenter::suspend() {
    // Raw mode delivers Ctrl-Z as a byte; the terminal would have stopped the job. Do
    // what it would, as other full-screen programs do. Started without job control
    // (the signal ignored), Ctrl-Z stays a key.
    struct sigaction previous {};
    ::sigaction(SIGTSTP, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) return false;
    // The user's own screen and modes while the job is stopped.
    setLeaveSequence({});
    putp(capability("smam").c_str());
    endwin();
    restoreTerminalModes();
    struct sigaction stop {};
    sigemptyset(&stop.sa_mask);
    stop.sa_handler = SIG_DFL;
    ::sigaction(SIGTSTP, &stop, &previous);
    ::kill(0, SIGTSTP);  // the whole job, as the terminal's Ctrl-Z does
    ::sigaction(SIGTSTP, &previous, nullptr);
    // Continued: the next update takes the terminal back (curses restores its modes);
    // the window may have changed its size meanwhile.
    putp(capability("rmam").c_str());
    setLeaveSequence(leaveSequence_);
    handleResize();
    return true;
}

void Presenter::consoleOutput(int handle, const uint8_t* bytes, size_t length) {
    if (handle == 2) {
        // Kept for the user's own terminal, where it stays readable after the end; a log
        // file gets it at once, so that one watched meanwhile says why the screen waits.
        if (!errorIsTerminal_) {
            lineSink(2, {bytes, length});
            return;
        }
        deferredErrors_.append(reinterpret_cast<const char*>(bytes), length);
        return;
    }
    Bios& bios = machine_.bios();
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] == '\t') {  // the console expands tabs to every eighth column
            do {
                bios.teletype(' ');
            } while ((bios.cursorPosition() & 0xFF) % 8 != 0);
        } else if (bytes[i] == '\n') {
            // The program's text ends its lines with LF alone, as host text does; on the
            // screen each line starts at column 0, as a DOS library's CR LF puts it.
            bios.teletype('\r');
            bios.teletype('\n');
        } else {
            bios.teletype(bytes[i]);
        }
    }
    followCursor_ = true;
    paint(false);
}

void Presenter::useLineInput() {
    if (lineInputSet_ || fullScreen_ || !inputIsTerminal_) return;
    termios modes{};
    if (::tcgetattr(STDIN_FILENO, &modes) != 0) return;
    // Keys one by one without echo; Ctrl-C stays the terminal's interrupt, so DOS's
    // own handling (the end of the program, the terminal restored) applies.
    modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    modes.c_lflag |= ISIG;
    modes.c_iflag &= static_cast<tcflag_t>(~ICRNL);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    lineInputSet_ = true;
}

bool Presenter::feedKeys(bool wait) {
    if (takeResize()) handleResize();
    if (fullScreen_ && (wait || cursorDirty_)) paint(false);
    if (wait) writePicture(machine_);
    useLineInput();
    Keyboard& keyboard = machine_.keyboard();
    bool any = false;
    for (;;) {
        TerminalInput::Event e = input_.next(wait && !any, fullScreen_);
        switch (e.result) {
            case TerminalInput::Result::Key:
                if (e.key == kCtrlZ && fullScreen_ && inputIsTerminal_ && suspend()) continue;
                keyboard.push(e.key);
                any = true;
                continue;  // take in whatever else has already arrived
            case TerminalInput::Result::Break:
                keyboard.ctrlBreak();
                any = true;
                continue;
            case TerminalInput::Result::Nothing:
                return true;
            case TerminalInput::Result::Ended:
                return any;
        }
    }
}

void adaptConfig(MachineConfig& config) {
    config.inputRedirected = !::isatty(STDIN_FILENO);
    if (!::isatty(STDOUT_FILENO)) return;
    winsize size = terminalSize();
    if (size.ws_col > 0 && size.ws_col < kScreenColumns) config.videoMode = 1;  // 40 x 25 colour
    // As many text rows as the window shows, so that a listing's pages fit it.
    if (config.textRows == 0 && size.ws_row > 0)
        config.textRows = static_cast<uint8_t>(std::min<int>(size.ws_row, kMaxTextRows));
}

void attachTerminal(Machine& machine) {
    outputCharset() = std::make_unique<OutputCharset>(machine.config().rawOutput);
    saveTerminalModes();
    installSignalHandlers();
    presenter() = std::make_unique<Presenter>(machine);
    Presenter* p = presenter().get();
    machine.bios().setVideoListener(p);
    machine.keyboard().setSource([p](bool wait) { return p->feedKeys(wait); });
    machine.setConsoleSink(lineSink);
    machine.atExit([p] {
        p->leave();
        endOpenLine();
    });
}

}  // namespace pc::terminal
