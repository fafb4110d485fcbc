// The device-control convention as the commands use it: INT 21h AH=44h with BL the
// drive, DS:DX the packet and CX its length; success is a clear carry, failure leaves
// its reason in the extended error.
#include <gtest/gtest.h>

#include <cstring>

#include "optical/driver_interface.h"
#include "pc/dos/dos.h"
#include "pc/machine.h"
#include "pc/optical/optical_drive.h"
#include "platform/data_segment.h"
#include "platform/far_memory.h"
#include "platform/registers.h"
#include "support/int21.h"
#include "support/test_machine.h"

namespace {

constexpr uint8_t kDriveE = 5;

using dos_test::extendedError;

struct InitPacket {
    uint8_t bytes[46];
};
struct QueryArea {
    uint8_t query[30];
    uint8_t entry[36];
    char text[16];
};
struct EradicatePacket {
    uint8_t bytes[10];
    char text[16];
};

class DeviceControlTest : public testing::Test {
  protected:
    void SetUp() override {
        pc::MachineConfig config;
        config.opticalDrives['E'] = {(dir_.path() / "e.img").string(), 0};
        config.hostDrives['C'] = dir_.path().string();
        machine_ = &testing_support::bootTestMachine(config);
    }
    pc::optical::OpticalDrive& drive() {
        return dynamic_cast<pc::optical::OpticalDrive&>(*machine_->dos().drive('E'));
    }
    // An InitRequest in the program's data segment, as OPINIT sends it.
    InitPacket& initPacket(const char* label) {
        InitPacket& p = platform::dosRecord<InitPacket>();
        const uint8_t fixed[26] = {2, 0,    0xC5, 0x73, 0x65, 0x0E, 0x17, 0, 1,
                                   0, 0xCC, 0x42, 0x00, 0x02, 0x54, 0,    6, 0,
                                   1, 1,    1,    1,    1,    0,    1,    0};
        std::memset(p.bytes, 0, sizeof p.bytes);
        std::memcpy(p.bytes, fixed, sizeof fixed);
        std::memcpy(p.bytes + 26, label, std::strlen(label));
        return p;
    }
    void farInto(uint8_t* at, const void* object) {
        platform::FarAddress a = platform::farOf(object);
        at[0] = static_cast<uint8_t>(a.offset), at[1] = static_cast<uint8_t>(a.offset >> 8);
        at[2] = static_cast<uint8_t>(a.segment), at[3] = static_cast<uint8_t>(a.segment >> 8);
    }

    testing_support::TempDir dir_;
    pc::Machine* machine_ = nullptr;
};

TEST_F(DeviceControlTest, RequestsTravelThroughDosToTheDriver) {
    InitPacket& init = initPacket("ARCHIVE01");
    EXPECT_EQ(deviceControl(kSendControlData, kDriveE, &init, sizeof init), 0);
    EXPECT_EQ(drive().volumeLabel(), "ARCHIVE01");

    // A second initialisation of a volume holding data is refused: Access denied.
    {
        auto created = drive().create({{"A.DAT"}, ""}, 0x20);
        ASSERT_TRUE(created.ok());
        created.value->close();
    }
    EXPECT_EQ(deviceControl(kSendControlData, kDriveE, &init, sizeof init), 1);
    EXPECT_EQ(extendedError(), 5);

    // The version enumeration reads back into the program's records.
    QueryArea& q = platform::dosRecord<QueryArea>();
    std::strcpy(q.text, "E:\\*.*");
    q.query[0] = 1, q.query[2] = 3, q.query[3] = 0x17;
    farInto(q.query + 12, q.text);
    q.query[16] = 6;
    farInto(q.query + 18, q.entry);
    EXPECT_EQ(deviceControl(kReceiveControlData, kDriveE, &q.query, sizeof q.query), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(q.entry + 16), "A.DAT");
    EXPECT_EQ(q.query[6], 1);  // versionCount
    EXPECT_EQ(q.query[8], 1);  // version

    // A failed erasure: the file is not there.
    EradicatePacket& e = platform::dosRecord<EradicatePacket>();
    std::strcpy(e.text, "\\NONE.DAT");
    e.bytes[0] = 1, e.bytes[1] = 2;
    farInto(e.bytes + 4, e.text);
    e.bytes[8] = 9;
    EXPECT_EQ(deviceControl(kSendControlData, kDriveE, &e.bytes, sizeof e.bytes), 1);
    EXPECT_EQ(extendedError(), 2);
}

TEST_F(DeviceControlTest, PacketsOutsideTheDataSegmentGetTheirOwnSegment) {
    // A packet in conventional memory far from the data segment: DS must follow it.
    uint8_t* packet = pc::memory().base() + pc::linearOf({0x0008, 0x3001});
    std::memcpy(packet, initPacket("FAR").bytes, 46);
    EXPECT_EQ(deviceControl(kSendControlData, kDriveE, packet, 46), 0);
    EXPECT_EQ(drive().volumeLabel(), "FAR");
}

TEST_F(DeviceControlTest, DrivesWithoutTheDriverRefuse) {
    InitPacket& init = initPacket("");
    // C: is a host directory: DOS has no driver there to take the request.
    EXPECT_EQ(deviceControl(kSendControlData, 3, &init, sizeof init), 1);
    EXPECT_EQ(extendedError(), 1);
    // Q: is no drive at all.
    EXPECT_EQ(deviceControl(kSendControlData, 17, &init, sizeof init), 1);
    EXPECT_EQ(extendedError(), 15);
}

}  // namespace
