// A test machine with an optical drive E: for listings: files written through the
// drive, RequestState filled as the command line fills it, and the listing captured.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control/request_state.h"
#include "optical/commands.h"
#include "optical/country_format.h"
#include "optical/paths.h"
#include "pc/dos/dos.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/optical/optical_drive.h"
#include "screen/display.h"
#include "support/test_machine.h"

namespace vlist_test {

class VlistMachine {
  public:
    VlistMachine() { image_ = (dir_.path() / "e.img").string(); }

    // Boots with the image on E: and prepares what start-up prepares for a listing.
    void boot(uint16_t country = 1, uint8_t rows = 25,
              pc::DriverKind driver = pc::DriverKind::FileSystem) {
        pc::MachineConfig config;
        config.hostDrives['C'] = dir_.path().string();
        config.opticalDrives['E'] = pc::OpticalDriveConfig{image_, 4 * 1024 * 1024};
        config.country = country;
        config.textRows = rows;
        config.driver = driver;
        config.fixedClock = pc::DateTime{};  // versions left incomplete carry 1 January 1980
        testing_support::bootTestMachine(config);
        loadCountryFormat();
        detectDisplay();
    }
    void initialise(const std::string& label) {
        ASSERT_EQ(drive().volume().store().initialise(label, 0, 0x21), volume::Error::None);
        drive().volume().changed();
    }

    pc::optical::OpticalDrive& drive() {
        return dynamic_cast<pc::optical::OpticalDrive&>(*pc::machine().dos().drive('E'));
    }

    // A new version of `file` with `size` bytes; left open, it stays incomplete.
    void write(std::vector<std::string> file, size_t size, uint16_t time, uint16_t date,
               bool close = true) {
        auto created = drive().create(pc::DosPath{std::move(file), ""}, 0x20);
        ASSERT_TRUE(created.ok());
        std::vector<uint8_t> bytes(size, 'x');
        auto written = created.value->write(bytes);
        ASSERT_TRUE(written.ok());
        ASSERT_EQ(created.value->setTimestamp(time, date), pc::DosError::None);
        if (close) {
            ASSERT_EQ(created.value->close(), pc::DosError::None);
        } else {
            open_.push_back(std::move(created.value));
        }
    }
    void makeDirectory(std::vector<std::string> path, uint16_t time, uint16_t date) {
        ASSERT_EQ(drive().volume().store().makeDirectory(path, time, date), volume::Error::None);
        drive().volume().changed();
    }

    // What `VLIST path [/P] [/NOCOUNT]` prints.
    std::string list(const char* path, bool countForm, bool pause = false) {
        resetRequestState();
        RequestState& request = requestState();
        std::strcpy(request.primaryPath, path);
        normalizePath(request.primaryPath);
        request.drive[0] = request.primaryPath[0];
        request.drive[1] = request.primaryPath[1];
        request.countOnly = countForm;
        request.pauseListing = pause;
        pc::machine().capturedOut.clear();
        listVersions(0);
        return pc::machine().capturedOut;
    }

    std::string freeBytes() {
        auto space = drive().freeSpace();
        return std::to_string(uint32_t{space.value.availableClusters} *
                              space.value.bytesPerSector * space.value.sectorsPerCluster);
    }

  private:
    testing_support::TempDir dir_;
    std::string image_;
    std::vector<std::unique_ptr<pc::OpenFile>> open_;
};

// `text` padded with blanks to the listing's 79 columns.
inline std::string full(std::string text) {
    text.resize(79, ' ');
    return text;
}

}  // namespace vlist_test
