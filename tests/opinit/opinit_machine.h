// A machine with the optical drive E: on a blank image and DOS's clock standing at
// 14:30:10 on 5 March 1987; every device-control request is kept as it was sent.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "control/program.h"
#include "control/request_state.h"
#include "messages/catalogue.h"
#include "optical/opinit_dialog.h"
#include "optical/volume_initialisation.h"
#include "pc/terminal/key_decoder.h"
#include "support/dos_call_spy.h"
#include "support/file_storage.h"
#include "support/screen_text.h"
#include "vlist/vlist_machine.h"
#include "volume/replay.h"

namespace opinit_test {

using testing_support::rowText;

constexpr uint16_t kEsc = 0x011B, kEnter = 0x1C0D, kDown = 0x5000;
// A key without a character: a message box's wait ends, and DOS echoes nothing.
constexpr uint16_t kNoEcho = kDown;
constexpr uint16_t kInitTime = 0x73C5;  // 14:30:10
constexpr uint16_t kInitDate = 0x0E65;  // 5 March 1987
// The packet's bytes 6 to 25, the same in every request.
const std::vector<uint8_t> kMedium = {0x17, 0, 1, 0, 0xCC, 0x42, 0x00, 0x02, 0x54, 0,
                                      6,    0, 1, 1, 1,    1,    1,    0,    1,    0};

inline uint16_t key(char c) {
    return pc::terminal::keyWordForAscii(static_cast<uint8_t>(c));
}
// The keys that type `text`, then Enter.
inline std::vector<uint16_t> answer(const std::string& text) {
    std::vector<uint16_t> keys;
    for (char c : text) keys.push_back(key(c));
    keys.push_back(kEnter);
    return keys;
}

class OpinitMachine : public testing::Test {
  protected:
    void start(pc::DriverKind driver = pc::DriverKind::FileSystem) {
        m.configure = [](pc::MachineConfig& config) {
            config.fixedClock = pc::DateTime{1987, 3, 5, 14, 30, 10, 0};
        };
        m.boot(1, 25, driver);
        resetRequestState();
        spy.emplace();
        spy->onDeviceControl = [this](const testing_support::DeviceControlCall&) {
            shownWhenSent.push_back(vlist_test::VlistMachine::shownCells());
        };
    }
    // RequestState as `OPINIT drive [/V label]` leaves it.
    void request(const char* drive, const char* label) {
        resetRequestState();
        RequestState& r = requestState();
        r.drive[0] = drive[0];
        r.drive[1] = drive[1];
        std::strcpy(r.volumeLabel, label);
    }

    // The label and stamp the image recorded, as the next mount reads them; the machine
    // lets go of the image first.
    struct Recorded {
        bool initialised;
        std::string label;
        uint16_t time, date;
    };
    Recorded recorded() {
        spy.reset();
        testing_support::bootTestMachine({});
        // A blank disc that nothing was written to has no image file yet.
        if (!std::filesystem::exists(m.image())) return {false, "", 0, 0};
        auto storage = testing_support::fileStorage(m.image(), false, true);
        EXPECT_TRUE(storage);
        if (!storage) return {};
        volume::Replay replay = volume::replayImage(*storage);
        return {replay.index.initialised, replay.index.label, replay.index.initTime,
                replay.index.initDate};
    }

    std::vector<std::string> rowsShown(int row) const {
        std::vector<std::string> rows;
        for (const auto& screen : m.screenAtWait) rows.push_back(rowText(screen, row));
        return rows;
    }
    static bool shows(const std::string& row, int message) {
        return row.find(messageText(message)) != std::string::npos;
    }

    vlist_test::VlistMachine m;
    std::optional<testing_support::DosCallSpy> spy;
    std::vector<std::vector<uint16_t>> shownWhenSent;  // the display as each request went out
};

}  // namespace opinit_test
