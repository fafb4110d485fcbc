#include "screen/transfer.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/handlers.h"
#include "pc/ports.h"
#include "screen/cells.h"
#include "screen_fixture.h"

namespace {

using screen_testing::ScreenTest;

// A distinct cell everywhere, so the progress of a move can be counted.
void fillPattern(uint16_t* cells) {
    for (int i = 0; i < kScreenCells; ++i) cells[i] = static_cast<uint16_t>(0x8000 + i);
}

int cellsMoved(uint16_t segment) {
    int n = 0;
    while (n < kScreenCells && pc::memory().read16(pc::linearOf(
                                   {static_cast<uint16_t>(2 * n), segment})) == 0x8000 + n) {
        ++n;
    }
    return n;
}

struct Move {
    int words;
    uint8_t status;  // the status port as last read before the move ended
};

// Each interrupts-off stretch of a refresh: how many cells it moved and in which retrace.
std::vector<Move> recordMoves(uint16_t segment) {
    std::vector<Move> moves;
    int before = 0;
    pc::setInterruptFlagObserver([&](bool enabled) {
        if (!enabled) return;
        int now = cellsMoved(segment);
        moves.push_back({now - before, pc::machine().bios().beam().lastRead()});
        before = now;
    });
    refreshScreen();
    pc::setInterruptFlagObserver(nullptr);
    return moves;
}

void expectBurstPattern(const std::vector<Move>& moves, int cycles, int burst, int remainder) {
    ASSERT_EQ(moves.size(), static_cast<size_t>(cycles * 181 + 1));
    size_t i = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        EXPECT_EQ(moves[i].words, burst);
        EXPECT_TRUE(moves[i].status & 0x08) << "burst outside a vertical retrace";
        ++i;
        for (int w = 0; w < 180; ++w, ++i) {
            EXPECT_EQ(moves[i].words, 1);
            EXPECT_TRUE(moves[i].status & 0x01) << "word outside a horizontal retrace";
        }
    }
    EXPECT_EQ(moves[i].words, remainder);
    EXPECT_TRUE(moves[i].status & 0x08);
}

TEST_F(ScreenTest, ColourRefreshMovesBurstsInVerticalAndWordsInHorizontalRetraces) {
    fillPattern(ScreenBuffer);
    expectBurstPattern(recordMoves(0xB800), 4, 270, 200);
    EXPECT_EQ(cellsMoved(0xB800), kScreenCells);
}

TEST_F(ScreenTest, MachineFCMovesLargerBursts) {
    pc::MachineConfig config;
    config.machineId = 0xFC;
    boot(config);
    fillPattern(ScreenBuffer);
    expectBurstPattern(recordMoves(0xB800), 2, 620, 400);
}

TEST_F(ScreenTest, MonochromeMovesOneBlockWithoutWaiting) {
    pc::MachineConfig config;
    config.videoMode = 7;
    boot(config);
    fillPattern(ScreenBuffer);
    EXPECT_TRUE(recordMoves(0xB000).empty());
    EXPECT_EQ(cellsMoved(0xB000), kScreenCells);
    EXPECT_EQ(cellsMoved(0xB800), 0);
}

// INT 10h services FEh and FFh as the program issues them, with ES:DI.
struct HostCall {
    uint16_t ax, es, di, cx;
};

class HostCallsTest : public ScreenTest {
  protected:
    void watch() {
        pc::FarAddress bios = pc::getVector(0x10);
        pc::setVector(0x10, machine_->handlers().add([this, bios](pc::Cpu& cpu) {
            if (cpu.ah() == 0xFE || cpu.ah() == 0xFF)
                calls.push_back({cpu.ax, cpu.es, cpu.di, cpu.cx});
            (*machine_->handlers().at(bios))(cpu);
        }));
    }
    std::vector<HostCall> calls;
};

TEST_F(HostCallsTest, MultitaskingHostBufferTakesTheTransferBothWays) {
    pc::MachineConfig config;
    config.multitaskerBuffer = true;
    boot(config);
    watch();
    fillPattern(ScreenBuffer);
    refreshScreen();
    EXPECT_EQ(cellsMoved(pc::map::kMultitaskerBuffer), kScreenCells);
    EXPECT_EQ(cellsMoved(0xB800), 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].ax, 0xFE00);
    EXPECT_EQ(calls[0].es, 0xB800);
    EXPECT_EQ(calls[0].di, 0);
    EXPECT_EQ(calls[1].ax, 0xFF00);
    EXPECT_EQ(calls[1].es, pc::map::kMultitaskerBuffer);
    EXPECT_EQ(calls[1].cx, kScreenCells);

    // Reading the screen back comes from the host's buffer too, and is also announced.
    for (int i = 0; i < kScreenCells; ++i) ScreenBuffer[i] = 0;
    calls.clear();
    captureScreen();
    EXPECT_EQ(ScreenBuffer[1999], 0x8000 + 1999);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].ax, 0xFF00);
    EXPECT_EQ(calls[1].es, pc::map::kMultitaskerBuffer);
}

TEST_F(HostCallsTest, WithoutAHostTheNoticeNamesVideoMemory) {
    pc::MachineConfig config;
    config.videoMode = 7;
    boot(config);
    watch();
    refreshScreen();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].es, 0xB000);
    EXPECT_EQ(calls[1].ax, 0xFF00);
    EXPECT_EQ(calls[1].es, 0xB000);
    EXPECT_EQ(calls[1].di, 0);
    EXPECT_EQ(calls[1].cx, kScreenCells);
}

TEST_F(ScreenTest, SaveRestoreAndWhatTheDisplayShows) {
    writeCells("SAVED", 5, kNormalAttribute, 0);
    saveScreen();
    writeCells("OTHER", 5, kNormalAttribute, 0);
    refreshScreen();
    restoreScreen();
    EXPECT_EQ(screen(), screen_testing::screenOf({"SAVED"}));
    EXPECT_EQ(shown(), screen_testing::screenOf({"OTHER"}));  // nothing shows until a refresh
    refreshScreen();
    EXPECT_EQ(shown(), screen_testing::screenOf({"SAVED"}));
}

TEST_F(ScreenTest, CaptureTakesInTheUsersScreen) {
    pc::memory().write16(pc::linearOf({2 * 81, 0xB800}), 0x1F41);
    captureScreen();
    EXPECT_EQ(ScreenBuffer[cellAt(1, 1)], 0x1F41);
    EXPECT_EQ(ScreenBuffer[0], 0x0720);
}

}  // namespace
