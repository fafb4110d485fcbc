// The optical drive reached the way the program reaches it: DOS's file calls with
// version suffixes in the names, the volume label search and free space.
#include <gtest/gtest.h>

#include <fstream>

#include "optical_machine.h"
#include "pc/handlers.h"
#include "support/int21.h"

namespace {

using dos_test::call;
using dos_test::extendedError;
using optical_test::OpticalMachine;
using optical_test::putText;
using optical_test::scratchBytes;

constexpr uint16_t kPath = 0x0000, kBuffer = 0x0200, kDta = 0x0400;

// The whole of a file opened through DOS, or the extended error of the open.
std::string readThroughDos(const std::string& name, uint16_t& error) {
    putText(kPath, name);
    pc::Cpu opened = call(0x3D00, 0, 0, kPath);
    error = opened.carry ? extendedError() : 0;
    if (opened.carry) return {};
    std::string bytes;
    for (;;) {
        pc::Cpu r = call(0x3F00, opened.ax, 0x100, kBuffer);
        if (r.carry || r.ax == 0) break;
        bytes.append(reinterpret_cast<char*>(scratchBytes(kBuffer)), r.ax);
    }
    call(0x3E00, opened.ax);
    return bytes;
}

struct ThroughDosTest : ::testing::Test {
    ThroughDosTest() {
        m.makeDirectory({"DIR"});
        m.write({"DIR", "A.DAT"}, "one", 0, 0x21);
        m.write({"DIR", "A.DAT"}, "two", 0, 0x21);
    }
    OpticalMachine m;
};

TEST_F(ThroughDosTest, NamesWithVersionSuffixesOpenThatVersion) {
    struct Case {
        std::string name, bytes;
        uint16_t error;
    };
    const Case cases[] = {
        {"E:\\DIR\\A.DAT", "two", 0},    {"E:\\DIR\\A.DAT[.]", "two", 0},
        {"E:\\DIR\\A.DAT[1]", "one", 0}, {"e:\\dir\\a.dat[2]", "two", 0},
        {"E:\\DIR\\A.DAT[3]", "", 2},    {"E:\\DIR\\NONE.DAT[1]", "", 2},
        {"E:\\NODIR\\A.DAT[1]", "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t error = 0;
        EXPECT_EQ(readThroughDos(c.name, error), c.bytes);
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(ThroughDosTest, CreatingAnExistingNameAddsAVersionAndOldOnesAreReadOnly) {
    putText(kPath, "E:\\DIR\\A.DAT");
    pc::Cpu created = call(0x3C00, 0, 0x20, kPath);
    ASSERT_FALSE(created.carry);
    std::memcpy(scratchBytes(kBuffer), "three", 5);
    pc::Cpu written = call(0x4000, created.ax, 5, kBuffer);
    EXPECT_EQ(written.ax, 5);
    EXPECT_FALSE(call(0x3E00, created.ax).carry);
    uint16_t error = 0;
    EXPECT_EQ(readThroughDos("E:\\DIR\\A.DAT", error), "three");
    EXPECT_EQ(readThroughDos("E:\\DIR\\A.DAT[2]", error), "two");

    for (uint16_t ax : {0x3D01, 0x3D02}) {
        for (const char* name : {"E:\\DIR\\A.DAT", "E:\\DIR\\A.DAT[1]"}) {
            putText(kPath, name);
            EXPECT_TRUE(call(ax, 0, 0, kPath).carry) << name;
            EXPECT_EQ(extendedError(), 5);
        }
    }
    putText(kPath, "E:\\DIR\\A.DAT[2]");
    EXPECT_TRUE(call(0x3C00, 0, 0x20, kPath).carry);
    EXPECT_EQ(extendedError(), 5);
    EXPECT_EQ(m.versions({"DIR", "A.DAT"}).size(), 3u);
}

TEST_F(ThroughDosTest, LabelAttributesAndFreeSpace) {
    call(0x1A00, 0, 0, kDta);
    putText(kPath, "E:\\*.*");
    pc::Cpu found = call(0x4E00, 0, 0x08, kPath);
    ASSERT_FALSE(found.carry);
    EXPECT_STREQ(reinterpret_cast<char*>(scratchBytes(kDta + 30)), "TESTVOL");

    putText(kPath, "E:\\DIR");
    EXPECT_EQ(call(0x4300, 0, 0, kPath).cx, 0x10);
    putText(kPath, "E:\\DIR\\A.DAT");
    EXPECT_EQ(call(0x4300, 0, 0, kPath).cx, 0x20);

    pc::Cpu free = call(0x3600, 0, 0, 5);
    pc::FreeSpace expected =
        pc::freeSpaceFromBytes(optical_test::kCapacity, m.drive().volume().store().freeBytes());
    EXPECT_EQ(free.ax, expected.sectorsPerCluster);
    EXPECT_EQ(free.bx, expected.availableClusters);
    EXPECT_EQ(free.cx, 512);
    EXPECT_EQ(free.dx, expected.totalClusters);
}

TEST(ThroughDosNotReadyTest, AnUnmountableImageIsDriveNotReadyToDos) {
    OpticalMachine m;
    std::ofstream(m.image(), std::ios::binary | std::ios::trunc) << "not an image";
    m.boot();
    uint16_t error = 0;
    readThroughDos("E:\\A.DAT", error);
    EXPECT_EQ(error, 21);
    putText(kPath, "E:\\*.*");
    call(0x1A00, 0, 0, kDta);
    EXPECT_TRUE(
        call(0x4E00, 0, 0x10, kPath).carry);  // DOS reports its own code for a failed listing
    putText(kPath, "E:\\A.DAT");
    EXPECT_TRUE(call(0x4300, 0, 0, kPath).carry);
    EXPECT_EQ(extendedError(), 21);
    EXPECT_TRUE(call(0x3600, 0, 0, 5).ax == 0xFFFF || extendedError() == 21);
}

}  // namespace
