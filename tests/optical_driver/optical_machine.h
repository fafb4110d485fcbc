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
#include "support/optical_drives.h"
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

class OpticalMachine : public testing_support::OpticalDrives {
  public:
    explicit OpticalMachine(uint64_t capacity = kCapacity, bool initialise = true) {
        boot(capacity);
        if (initialise) {
            EXPECT_EQ(store().initialise("TESTVOL", 0, 0x0E65), volume::Code::Ok);
        }
    }

    void boot(uint64_t capacity = kCapacity) {
        pc::MachineConfig config;
        config.opticalDrives[kLetter] = pc::OpticalDriveConfig{image(), capacity};
        testing_support::bootTestMachine(config);
    }

    // A device-control request on the drive with the packet at scratch `offset`.
    pc::DosError request(bool receive, uint16_t length, uint16_t offset = 0) {
        return drive().deviceControl(receive, scratchAddress(offset), length);
    }
};

}  // namespace optical_test
