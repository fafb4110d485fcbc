// A test machine with an optical drive E: for listings: files written through the
// drive, RequestState filled as the command line fills it, and the listing captured.
// Keys reach the program only when it waits for one, or at a chosen moment of the
// listing, as a user types them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "control/request_state.h"
#include "optical/country_format.h"
#include "optical/paths.h"
#include "optical/version_listing.h"
#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/optical/optical_drive.h"
#include "platform/data_segment.h"
#include "screen/break_handler.h"
#include "screen/display.h"
#include "screen/transfer.h"
#include "support/file_storage.h"
#include "support/optical_drives.h"
#include "support/start_screen.h"
#include "support/test_machine.h"
#include "support/unsynced_storage.h"
#include "volume/volume.h"

namespace vlist_test {

constexpr const char* kPressAnyKey = "Press any key to continue...";
constexpr uint16_t kKeyX = 0x2D78;  // 'x'

class VlistMachine : public testing_support::OpticalDrives {
  public:
    // Settings applied to every later boot, after the fixture's own.
    std::function<void(pc::MachineConfig&)> configure;

    // Boots with the image on E: and prepares what start-up prepares for a listing.
    void boot(uint16_t country = 1, uint8_t rows = 25,
              pc::DriverKind driver = pc::DriverKind::FileSystem) {
        pc::MachineConfig config;
        config.hostDrives['C'] = directory().string();
        config.opticalDrives['E'] = pc::OpticalDriveConfig{image(), capacity_};
        config.country = country;
        config.textRows = rows;
        config.driver = driver;
        config.fixedClock = pc::DateTime{};  // versions left incomplete carry 1 January 1980
        if (configure) configure(config);
        testing_support::bootTestMachine(config);
        loadCountryFormat();
        testing_support::prepareStartScreen();
        breakRequested = 0;
    }
    void initialise(const std::string& label) {
        ASSERT_EQ(drive().volume().store().initialise(label, 0, 0x21), volume::Code::Ok);
        drive().volume().changed();
    }

    // Fills the image through the volume store before the machine boots (a fresh image,
    // initialised with `label`).
    void prepare(const std::string& label, const std::function<void(volume::Volume&)>& fill,
                 uint64_t capacity = 4 * 1024 * 1024) {
        capacity_ = capacity;
        ASSERT_EQ(volume::Volume::createBlank(image(), capacity), volume::Code::Ok);
        auto storage = std::make_unique<testing_support::UnsyncedStorage>(
            testing_support::fileStorage(image(), false, false));
        volume::Status error = volume::Code::Ok;
        auto mounted = volume::Volume::mount(std::move(storage), 0, error);
        ASSERT_TRUE(mounted);
        ASSERT_EQ(mounted->initialise(label, 0, 0x21), volume::Code::Ok);
        fill(*mounted);
    }
    // One complete version of `size` bytes, straight into the store.
    static void addVersion(volume::Volume& v, const volume::Path& file, size_t size,
                           uint16_t time = 0x70A0, uint16_t date = 0x0A67) {
        std::unique_ptr<volume::VersionWriter> writer;
        ASSERT_EQ(v.createVersion(file, time, date, writer), volume::Code::Ok);
        volume::Status error = volume::Code::Ok;
        std::vector<uint8_t> bytes(size, 'x');
        if (size > 0) {
            ASSERT_EQ(writer->write(bytes, error), size);
        }
        ASSERT_EQ(writer->commit(), volume::Code::Ok);
    }

    // A new version of `file` with `size` bytes; left open, it stays incomplete.
    using OpticalDrives::write;
    void write(std::vector<std::string> file, size_t size, uint16_t time, uint16_t date,
               bool close = true) {
        write(std::move(file), std::string(size, 'x'), time, date, close);
    }

    // RequestState as `VLIST path [/P] [/NOCOUNT]` fills it.
    void request(const char* path, bool countForm, bool pause) {
        resetRequestState();
        RequestState& request = requestState();
        std::strcpy(request.primaryPath, path);
        normalizePath(request.primaryPath);
        request.drive[0] = request.primaryPath[0];
        request.drive[1] = request.primaryPath[1];
        request.countOnly = countForm;
        request.pauseListing = pause;
    }

    // What `VLIST path [/P] [/NOCOUNT]` prints.
    std::string list(const char* path, bool countForm, bool pause = false) {
        request(path, countForm, pause);
        pc::machine().capturedOut.clear();
        listVersions(0);
        return pc::machine().capturedOut;
    }

    std::string freeBytes() {
        auto space = drive().freeSpace();
        return std::to_string(uint32_t{space.value.availableClusters} * space.value.bytesPerSector *
                              space.value.sectorsPerCluster);
    }

    // ---- Keys ----

    // Keys given one at a time, only when the program waits for a key (a read of the BIOS
    // keyboard that must block); a poll finds nothing. What had been printed at each
    // wait is kept. With no key left, a wait ends the program as ended input does.
    void keysOnWait(const std::vector<uint16_t>& keys) {
        waitKeys_.assign(keys.begin(), keys.end());
        printedAtWait.clear();
        screenAtWait.clear();
        pc::machine().keyboard().setSource([this](bool wait) {
            if (!wait || waitKeys_.empty()) return false;
            printedAtWait.push_back(pc::machine().capturedOut);
            screenAtWait.emplace_back(ScreenBuffer, ScreenBuffer + kScreenCells);
            pc::machine().keyboard().push(waitKeys_.front());
            waitKeys_.pop_front();
            return true;
        });
    }
    std::vector<std::string> printedAtWait;
    std::vector<std::vector<uint16_t>> screenAtWait;  // ScreenBuffer at each wait
    size_t keysLeft() const { return waitKeys_.size(); }

    // Runs `action` after every write to standard output with everything printed so far:
    // it may type keys (push) or press Ctrl-Break while the listing runs.
    void onPrint(std::function<void(const std::string& printed)> action) {
        pc::Machine& m = pc::machine();
        m.setConsoleSink([&m, action](int handle, std::span<const uint8_t> bytes) {
            (handle == 2 ? m.capturedErr : m.capturedOut).append(bytes.begin(), bytes.end());
            if (handle != 2) action(m.capturedOut);
        });
    }

    // The cells of video memory: what the display shows.
    static std::vector<uint16_t> shownCells() {
        std::vector<uint16_t> cells(kScreenCells);
        uint16_t segment = pc::machine().bios().screenSegment();
        for (int i = 0; i < kScreenCells; ++i)
            cells[i] = pc::memory().read16(pc::linearOf({static_cast<uint16_t>(2 * i), segment}));
        return cells;
    }
    static std::vector<uint16_t> bufferCells() {
        return std::vector<uint16_t>(ScreenBuffer, ScreenBuffer + kScreenCells);
    }

    // The keys still in the BIOS buffer, taken out.
    std::vector<uint16_t> takeWaitingKeys() {
        std::vector<uint16_t> keys;
        pc::machine().keyboard().setSource({});
        uint16_t key;
        while (pc::machine().keyboard().peek(key)) keys.push_back(pc::machine().keyboard().read());
        return keys;
    }

  private:
    uint64_t capacity_ = 4 * 1024 * 1024;
    std::deque<uint16_t> waitKeys_;
};

// `text` padded with blanks to the listing's 79 columns.
inline std::string full(std::string text) {
    text.resize(79, ' ');
    return text;
}

// The lines of `text` (split at '\n'; the part after the last one is a line too).
inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

}  // namespace vlist_test
