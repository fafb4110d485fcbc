// A machine whose optical drive E: holds a small volume made for erasing: \DIR\A.DAT
// with three versions, \B.DAT, and \DIR\KEEP.DAT sharing the data of A.DAT's first
// version. Every version's bytes are a text found nowhere else in the image.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "control/program.h"
#include "control/request_state.h"
#include "messages/catalogue.h"
#include "optical/eradicate.h"
#include "optical/eradicate_dialog.h"
#include "pc/terminal/key_decoder.h"
#include "screen/screen_touched.h"
#include "support/dos_call_spy.h"
#include "support/file_storage.h"
#include "support/screen_text.h"
#include "vlist/vlist_machine.h"
#include "volume/check.h"

namespace eradicate_test {

using testing_support::rowText;

constexpr const char* kFirst = "first version of A, 5c81e0";
constexpr const char* kSecond = "second version of A, 9b27d4";
constexpr const char* kThird = "third version of A, 31fa6c";
constexpr const char* kOther = "the only version of B, e4d093";

constexpr uint16_t kEsc = 0x011B, kEnter = 0x1C0D, kDown = 0x5000;
// A key without a character: a message box's wait ends, and DOS echoes nothing.
constexpr uint16_t kNoEcho = kDown;

inline uint16_t key(char c) {
    return pc::terminal::keyWordForAscii(static_cast<uint8_t>(c));
}
// The keys that type `text`.
inline std::vector<uint16_t> typed(const std::string& text) {
    std::vector<uint16_t> keys;
    for (char c : text) keys.push_back(key(c));
    return keys;
}

inline void putVersion(volume::Volume& v, const volume::Path& file, const std::string& text) {
    std::unique_ptr<volume::VersionWriter> writer;
    ASSERT_EQ(v.createVersion(file, 0x70A0, 0x0A67, writer), volume::Code::Ok);
    volume::Status error = volume::Code::Ok;
    std::vector<uint8_t> bytes(text.begin(), text.end());
    ASSERT_EQ(writer->write(bytes, error), bytes.size());
    ASSERT_EQ(writer->commit(), volume::Code::Ok);
}

class EradicateMachine : public testing::Test {
  protected:
    // The volume made, then the machine booted with `driver`.
    void start(pc::DriverKind driver = pc::DriverKind::FileSystem) {
        m.prepare("ERASE", [](volume::Volume& v) {
            ASSERT_EQ(v.makeDirectory({"DIR"}, 0x70A0, 0x0A67), volume::Code::Ok);
            putVersion(v, {"DIR", "A.DAT"}, kFirst);
            putVersion(v, {"DIR", "A.DAT"}, kSecond);
            putVersion(v, {"DIR", "A.DAT"}, kThird);
            putVersion(v, {"B.DAT"}, kOther);
            ASSERT_EQ(v.shareVersion({"DIR", "A.DAT"}, 1, {"DIR", "KEEP.DAT"}, std::nullopt),
                      volume::Code::Ok);
        });
        m.boot(1, 25, driver);
        imageBefore = imageBytes();
        resetRequestState();
        requestState().versionMode = 0;  // as at program start
        spy.emplace();
        spy->answer = [this](pc::Cpu& cpu) {
            if (cpu.ax == 0x0100) touchedAtRead.push_back(screenTouched);
            return false;
        };
    }

    // RequestState as the parser or the dialog leaves it, the path taken as it stands.
    void request(const char* path, char versionMode, uint8_t pathNotFound = 0) {
        RequestState& r = requestState();
        std::strcpy(r.primaryPath, path);
        r.drive[0] = path[0];
        r.drive[1] = path[1];
        r.versionMode = versionMode;
        r.pathNotFound = pathNotFound;
    }

    // The live version numbers of a file, newest first; empty when none is left.
    std::vector<uint16_t> versions(const volume::Path& file) {
        std::vector<volume::VersionInfo> found;
        (void)m.drive().volume().store().versions(file, found);
        std::vector<uint16_t> numbers;
        for (const auto& v : found) numbers.push_back(v.number);
        return numbers;
    }

    std::string imageBytes() const {
        std::ifstream in(m.image(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool imageHolds(const std::string& text) const {
        return imageBytes().find(text) != std::string::npos;
    }
    // The host tool's full check of the image, once the machine has let go of it.
    volume::CheckReport checkImage() {
        spy.reset();
        testing_support::bootTestMachine({});
        auto storage = testing_support::fileStorage(m.image(), false, true);
        EXPECT_TRUE(storage);
        return storage ? volume::checkImage(*storage) : volume::CheckReport{};
    }

    // The message boxes and prompts the program waited at: row 1 of each.
    std::vector<std::string> promptsShown() const {
        std::vector<std::string> rows;
        for (const auto& screen : m.screenAtWait) rows.push_back(rowText(screen, 1));
        return rows;
    }
    static bool shows(const std::string& row, int message) {
        return row.find(messageText(message)) != std::string::npos;
    }

    vlist_test::VlistMachine m;
    std::optional<testing_support::DosCallSpy> spy;
    std::string imageBefore;
    std::vector<uint8_t> touchedAtRead;  // screenTouched at each console read with echo
};

}  // namespace eradicate_test
