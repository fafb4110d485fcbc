// A booted test machine with one optical drive on a fresh image, and the means to put
// files on it and to hand the driver packets held in the PC's memory.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/machine.h"
#include "pc/optical/optical_drive.h"
#include "support/optical_files.h"
#include "support/scratch_memory.h"
#include "support/test_machine.h"

namespace optical_test {

constexpr char kLetter = 'E';
constexpr uint64_t kCapacity = 4 * 1024 * 1024;

using testing_support::putFar;
using testing_support::putText;
using testing_support::scratchAddress;
using testing_support::scratchBytes;

inline pc::DosPath dosPath(std::vector<std::string> components, std::string suffix = "") {
    return pc::DosPath{std::move(components), std::move(suffix)};
}

class OpticalMachine {
  public:
    explicit OpticalMachine(uint64_t capacity = kCapacity, bool initialise = true) {
        image_ = (dir_.path() / "e.img").string();
        boot(capacity);
        if (initialise) {
            EXPECT_EQ(drive().volume().store().initialise("TESTVOL", 0, 0x0E65),
                      volume::Error::None);
        }
    }

    void boot(uint64_t capacity = kCapacity) {
        pc::MachineConfig config;
        config.opticalDrives[kLetter] = pc::OpticalDriveConfig{image_, capacity};
        testing_support::bootTestMachine(config);
    }

    pc::optical::OpticalDrive& drive() {
        auto* d = dynamic_cast<pc::optical::OpticalDrive*>(pc::machine().dos().drive(kLetter));
        if (!d) throw std::runtime_error("no optical drive");
        return *d;
    }
    const std::string& image() const { return image_; }
    const std::filesystem::path& directory() const { return dir_.path(); }

    // A new version of `file` written through DOS: its bytes, its date and time, and
    // whether it is closed (complete) or left open (incomplete).
    void write(std::vector<std::string> file, const std::string& bytes, uint16_t time,
               uint16_t date, bool close = true) {
        auto open =
            testing_support::writeVersion(drive(), std::move(file), bytes, time, date, close);
        if (open) open_.push_back(std::move(open));
    }
    void makeDirectory(std::vector<std::string> path, uint16_t time = 0, uint16_t date = 0x21) {
        ASSERT_EQ(drive().volume().store().makeDirectory(path, time, date), volume::Error::None);
        drive().volume().changed();
    }
    // The bytes of a version read through DOS ("" and the error when it cannot be opened).
    std::string read(std::vector<std::string> file, std::string suffix,
                     pc::DosError* error = nullptr) {
        auto opened = drive().open(dosPath(std::move(file), std::move(suffix)), 0);
        if (error) *error = opened.error;
        if (!opened.ok()) return {};
        std::string out;
        uint8_t buffer[256];
        for (;;) {
            auto r = opened.value->read(buffer);
            if (!r.ok() || r.value == 0) break;
            out.append(reinterpret_cast<char*>(buffer), r.value);
        }
        opened.value->close();
        return out;
    }
    std::vector<volume::VersionInfo> versions(std::vector<std::string> file) {
        std::vector<volume::VersionInfo> v;
        drive().volume().store().versions(file, v);
        return v;
    }

    // A device-control request on the drive with the packet at scratch `offset`.
    pc::DosError request(bool receive, uint16_t length, uint16_t offset = 0) {
        return drive().deviceControl(receive, scratchAddress(offset), length);
    }

  private:
    testing_support::TempDir dir_;
    std::string image_;
    std::vector<std::unique_ptr<pc::OpenFile>> open_;
};

}  // namespace optical_test
