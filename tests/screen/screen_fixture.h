// A booted machine with the display detected and the two screen buffers in place, and
// the screen rendered as text for comparison with expected screens.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "pc/bios/bios.h"
#include "pc/keyboard.h"
#include "pc/terminal/key_decoder.h"
#include "platform/data_segment.h"
#include "screen/display.h"
#include "screen/transfer.h"
#include "support/start_screen.h"
#include "support/test_machine.h"

namespace screen_testing {

using common::appendUtf8;

// 25 lines of text, trailing blanks dropped.
inline std::string renderCells(const uint16_t* cells) {
    std::string out;
    for (int row = 0; row < kScreenRows; ++row) {
        std::string line;
        for (int column = 0; column < kScreenColumns; ++column) {
            appendUtf8(line,
                       common::cp437ToUnicode(static_cast<uint8_t>(cells[cellAt(row, column)])));
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line;
        out += '\n';
    }
    return out;
}

// One character per cell: '.' attribute 07h, '#' 70h, '?' anything else; trailing dots dropped.
inline std::string renderAttributes(const uint16_t* cells) {
    std::string out;
    for (int row = 0; row < kScreenRows; ++row) {
        std::string line;
        for (int column = 0; column < kScreenColumns; ++column) {
            uint8_t a = static_cast<uint8_t>(cells[cellAt(row, column)] >> 8);
            line += a == 0x07 ? '.' : a == 0x70 ? '#' : '?';
        }
        while (!line.empty() && line.back() == '.') line.pop_back();
        out += line;
        out += '\n';
    }
    return out;
}

// An expected screen: the given rows, the rest blank.
inline std::string screenOf(std::initializer_list<const char*> rows) {
    std::string out;
    int n = 0;
    for (const char* r : rows) {
        out += r;
        out += '\n';
        ++n;
    }
    for (; n < kScreenRows; ++n) out += '\n';
    return out;
}

// What the display shows: the cells at the machine's shown screen.
inline std::vector<uint16_t> shownCells() {
    std::vector<uint16_t> cells(kScreenCells);
    uint16_t segment = pc::machine().bios().screenSegment();
    for (int i = 0; i < kScreenCells; ++i) {
        cells[i] = pc::memory().read16(pc::linearOf({static_cast<uint16_t>(2 * i), segment}));
    }
    return cells;
}

class ScreenTest : public testing::Test {
  protected:
    void SetUp() override { boot({}); }

    // A fresh machine; the buffers hold the user's (blank) screen as start-up leaves them.
    void boot(pc::MachineConfig config) {
        machine_ = &testing_support::bootTestMachine(config);
        testing_support::prepareStartScreen();
    }

    void keys(std::initializer_list<uint16_t> words) {
        for (uint16_t k : words) machine_->keyboard().push(k);
    }
    // Keys as a US keyboard gives them for these characters.
    void type(const std::string& text) {
        for (char c : text)
            machine_->keyboard().push(pc::terminal::keyWordForAscii(static_cast<uint8_t>(c)));
    }

    std::string screen() const { return renderCells(ScreenBuffer); }
    std::string attributes() const { return renderAttributes(ScreenBuffer); }
    std::string shown() const { return renderCells(shownCells().data()); }

    pc::Machine* machine_ = nullptr;
};

}  // namespace screen_testing
