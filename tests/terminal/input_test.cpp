/*
 * Feeds terminal bytes to the key reader through an ordinary pipe and checks what comes out: a key
 * word, a break, nothing yet, or the end. Bytes go in first and next() is then called for one
 * event at a time. Its first argument lets a call wait for the outcome, its second selects full
 * screen mode.
 */
#include "pc/terminal/input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using pc::terminal::TerminalInput;
using Result = TerminalInput::Result;

class Pipe {
  public:
    Pipe() {
        if (::pipe(fds_) != 0) std::abort();
    }
    ~Pipe() {
        ::close(fds_[0]);
        if (fds_[1] >= 0) ::close(fds_[1]);
    }
    int reader() const { return fds_[0]; }
    void write(const std::string& s) {
        // A failed assertion leaves this helper, not the test that called it.
        ASSERT_EQ(::write(fds_[1], s.data(), s.size()), ssize_t(s.size()));
    }
    void close() {
        ::close(fds_[1]);
        // Tells the destructor that this end is closed already, so the descriptor is not closed
        // twice.
        fds_[1] = -1;
    }

  private:
    int fds_[2];
};

TEST(TerminalInputTest, PipedBytesAreKeysAndTheirEndIsTheEnd) {
    Pipe pipe;
    TerminalInput input(pipe.reader());
    EXPECT_EQ(input.next(false, false).result, Result::Nothing);
    pipe.write("y\x1b[Bn");
    pipe.close();
    std::vector<uint16_t> keys;
    for (;;) {
        TerminalInput::Event e = input.next(true, false);
        if (e.result == Result::Ended) break;
        ASSERT_EQ(e.result, Result::Key);
        keys.push_back(e.key);
    }
    EXPECT_EQ(keys, (std::vector<uint16_t>{0x1579, 0x5000, 0x316E}));
    EXPECT_EQ(input.next(true, false).result, Result::Ended);  // and stays ended
}

TEST(TerminalInputTest, LoneEscIsEscOnceTheDelayHasPassed) {
    Pipe pipe;
    TerminalInput input(pipe.reader());
    pipe.write("\x1b");
    EXPECT_EQ(input.next(false, true).result, Result::Nothing);  // might begin a sequence
    auto start = std::chrono::steady_clock::now();
    TerminalInput::Event e = input.next(true, true);
    EXPECT_EQ(e.result, Result::Key);
    EXPECT_EQ(e.key, 0x011B);
    // The pipe is still open and silent, so the delay alone must end the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(TerminalInputTest, SequenceSplitAcrossReadsIsOneKey) {
    Pipe pipe;
    TerminalInput input(pipe.reader());
    pipe.write("\x1b[");
    EXPECT_EQ(input.next(false, true).result, Result::Nothing);
    pipe.write("D");
    TerminalInput::Event e = input.next(true, true);
    EXPECT_EQ(e.result, Result::Key);
    EXPECT_EQ(e.key, 0x4B00);
}

TEST(TerminalInputTest, CtrlCBreaksInFullScreenMode) {
    Pipe pipe;
    TerminalInput input(pipe.reader());
    pipe.write("\x03\x03");
    EXPECT_EQ(input.next(true, true).result, Result::Break);
    // Both bytes arrived together, so the first call must have kept the second one for this call.
    TerminalInput::Event e = input.next(true, false);
    EXPECT_EQ(e.result, Result::Key);
    EXPECT_EQ(e.key, 0x2E03);
}

TEST(TerminalInputTest, EndOfInputDecidesAnUnfinishedSequence) {
    Pipe pipe;
    TerminalInput input(pipe.reader());
    pipe.write("\x1b[");
    pipe.close();
    // With no more bytes to come, Esc takes one byte and leaves '[' to be decoded next.
    EXPECT_EQ(input.next(true, true).key, 0x011B);
    EXPECT_EQ(input.next(true, true).key, 0x1A5B);  // '[' on its own
    EXPECT_EQ(input.next(true, true).result, Result::Ended);
}

}  // namespace
