// checkDriver against the emulated driver in each of its states: the message it shows
// (12 without the file system driver, 13 for a drive that is not optical) or none.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "control/request_state.h"
#include "messages/catalogue.h"
#include "optical/driver_interface.h"
#include "pc/handlers.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "platform/data_segment.h"
#include "screen/display.h"
#include "screen/transfer.h"
#include "support/start_screen.h"
#include "support/test_machine.h"

namespace {

// Boots an emulated machine per case, runs checkDriver against it and compares two outcomes: the
// returned value and the message found on the screen. boot must come first, since it sets machine_
// and installs the driver that countingEntry then replaces; check comes last. A queued key tells
// whether a message box appeared, because a box consumes it. The value -1 stays apart from 12, 13
// and the 0 that check returns for another message.
constexpr int kNoMessage = -1;

class CheckDriverTest : public testing::Test {
  protected:
    void boot(pc::DriverKind kind) {
        pc::MachineConfig config;
        config.driver = kind;
        config.opticalDrives['E'] = {(dir_.path() / "e.img").string(), 0};
        machine_ = &testing_support::bootTestMachine(config);
        testing_support::prepareStartScreen();
    }

    // Replaces the driver's entry by one that counts the calls and owns every drive.
    void countingEntry(const std::string& signature) {
        const pc::FarAddress entry{0x0100, 0x3000};
        // The text goes 3 bytes past the entry, at linear 0x30103 for 3000:0100. The extra byte
        // copies the terminator.
        std::memcpy(pc::memory().base() + pc::linearOf(entry) + 3, signature.c_str(),
                    signature.size() + 1);
        // AL = 0 accepts whatever drive is asked about, so the outcome depends on the signature
        // alone.
        machine_->handlers().place(entry, [this](pc::Cpu& cpu) {
            ++calls_;
            cpu.setAl(0);
        });
        pc::memory().writeFar(pc::linearOf({0xB0, 0x40}), entry);
    }

    // Runs checkDriver for `letter`; the number of the message it showed, or kNoMessage.
    int check(char letter, int& result) {
        requestState().drive[0] = letter;
        requestState().drive[1] = ':';
        machine_->keyboard().clear();
        machine_->keyboard().push(0x1C0D);  // for the message box to end on
        result = checkDriver();
        uint16_t key;
        // A key still waiting means that no box took it.
        if (machine_->keyboard().peek(key)) return kNoMessage;
        std::string row;
        // Only screen row 1 is searched; the cast keeps the low byte of the cell, its character.
        for (int column = 0; column < 80; ++column)
            row += static_cast<char>(ScreenBuffer[cellAt(1, column)]);
        for (int number : {12, 13}) {
            if (row.find(messageText(number)) != std::string::npos) return number;
        }
        return 0;  // a message, but neither of these
    }

    testing_support::TempDir dir_;
    pc::Machine* machine_ = nullptr;
    int calls_ = 0;
};

TEST_F(CheckDriverTest, TheEmulatedDriverInEachState) {
    struct Case {
        const char* what;
        pc::DriverKind kind;
        char letter;
        int result, message;
    };
    const Case cases[] = {
        {"no driver", pc::DriverKind::None, 'E', 1, 12},
        {"another optical driver", pc::DriverKind::OtherOptic, 'E', 1, 12},
        {"the file system driver and its drive", pc::DriverKind::FileSystem, 'E', 0, kNoMessage},
        {"the file system driver and a hard disk", pc::DriverKind::FileSystem, 'C', 1, 13},
        {"the file system driver and no drive at all", pc::DriverKind::FileSystem, 'Q', 1, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot(c.kind);
        // No case expects -1, so a result left unset fails.
        int result = -1;
        EXPECT_EQ(check(c.letter, result), c.message);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(CheckDriverTest, SignaturesDecideBeforeTheDriveIsQueried) {
    struct Case {
        std::string signature;
        int result, message, calls;
    };
    // A rejected signature must end the check with the entry never called, hence 0 calls; an
    // accepted one leads to exactly one query.
    const Case cases[] = {
        {"FILE SYSTEM DRIVER", 0, kNoMessage, 1},
        {"file system driver", 0, kNoMessage, 1},
        {"OPTIC DISK DRIVER", 1, 12, 0},
        {"FILE SYSTEM DRIVER, VERSION 2", 1, 12, 0},  // longer than 20 characters
        {"", 1, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        boot(pc::DriverKind::FileSystem);
        calls_ = 0;
        // Must follow boot, which sets up the emulated driver's own entry.
        countingEntry(c.signature);
        int result = -1;
        EXPECT_EQ(check('E', result), c.message);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(calls_, c.calls);
    }
}

TEST_F(CheckDriverTest, AZeroPointerShowsTheDriverMessage) {
    boot(pc::DriverKind::FileSystem);
    // The driver is still installed, so only the zeroed pointer can cause message 12.
    pc::memory().writeFar(pc::linearOf({0xB0, 0x40}), {0, 0});
    int result = -1;
    EXPECT_EQ(check('E', result), 12);
    EXPECT_EQ(result, 1);
}

}  // namespace
