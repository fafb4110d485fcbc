// The driver's resident part: what it leaves at 0040:00B0 and at its entry for each
// machine setting, the drive query through a far call, and how it mounts its images.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "optical_machine.h"
#include "pc/cpu.h"
#include "pc/handlers.h"
#include "pc/optical/optical_driver.h"
#include "support/file_storage.h"
#include "support/host_files.h"
#include "support/int21.h"
#include "tests/volume/fault_storage.h"

namespace {

using optical_test::kLetter;
using optical_test::OpticalMachine;

pc::FarAddress entryPointer() {
    return pc::memory().readFar(pc::linearOf({pc::map::kDriverEntryPointer, pc::map::kBiosData}));
}

std::string signatureAt(pc::FarAddress entry) {
    std::string text;
    for (uint32_t lin = pc::linearOf(entry) + 3; pc::memory().read8(lin) != 0; ++lin)
        text.push_back(static_cast<char>(pc::memory().read8(lin)));
    return text;
}

pc::Cpu callEntry(uint8_t dh, uint8_t dl) {
    pc::Cpu cpu;
    cpu.ds = 0x40;
    cpu.dx = pc::Cpu::hiLo(dh, dl);
    cpu.ax = 0x1234;
    EXPECT_TRUE(pc::farCall(entryPointer(), cpu));
    return cpu;
}

TEST(ResidentDriverTest, EachSettingLeavesItsPointerAndSignature) {
    struct Case {
        pc::DriverKind kind;
        bool pointer;
        std::string signature;
    };
    const Case cases[] = {
        {pc::DriverKind::None, false, ""},
        {pc::DriverKind::OtherOptic, true, "OPTIC DISK DRIVER"},
        {pc::DriverKind::FileSystem, true, "FILE SYSTEM DRIVER"},
    };
    testing_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        pc::MachineConfig config;
        config.driver = c.kind;
        config.opticalDrives[kLetter] = {(dir.path() / "e.img").string(), 0};
        pc::Machine& machine = testing_support::bootTestMachine(config);
        pc::FarAddress entry = entryPointer();
        // Offset word, then segment word.
        uint32_t at = pc::linearOf({pc::map::kDriverEntryPointer, pc::map::kBiosData});
        EXPECT_EQ(pc::memory().read16(at), entry.offset);
        EXPECT_EQ(pc::memory().read16(at + 2), entry.segment);
        if (!c.pointer) {
            EXPECT_EQ(entry.offset, 0);
            EXPECT_EQ(entry.segment, 0);
            // Without the driver, DOS does not know the optical drive either.
            EXPECT_EQ(machine.dos().drive(kLetter), nullptr);
            continue;
        }
        EXPECT_EQ(entry.segment, pc::map::kDriverStub);
        EXPECT_EQ(signatureAt(entry), c.signature);
        EXPECT_EQ(machine.dos().drive(kLetter) != nullptr, c.kind == pc::DriverKind::FileSystem);
    }
}

TEST(ResidentDriverTest, DriveQueryAnswersZeroOnlyForItsOwnDrives) {
    testing_support::TempDir dir;
    pc::MachineConfig config;
    config.opticalDrives['E'] = {(dir.path() / "e.img").string(), 0};
    config.opticalDrives['G'] = {(dir.path() / "missing-dir" / "g.img").string(), 0};  // not ready
    testing_support::bootTestMachine(config);
    struct Case {
        uint8_t dl;
        bool mine;
    };
    const Case cases[] = {{5, true},  {7, true},   {3, false},   {6, false},
                          {0, false}, {27, false}, {0xFF, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dl);
        pc::Cpu cpu = callEntry(0xFF, c.dl);
        if (c.mine) {
            EXPECT_EQ(cpu.al(), 0);
        } else {
            EXPECT_NE(cpu.al(), 0);
        }
        EXPECT_FALSE(cpu.carry);
        EXPECT_EQ(cpu.dx, pc::Cpu::hiLo(0xFF, c.dl));  // nothing else is touched
    }
    // Anything but the drive query is refused.
    pc::Cpu other = callEntry(0x01, 5);
    EXPECT_EQ(other.al(), 0xFF);
    EXPECT_TRUE(other.carry);
}

TEST(ResidentDriverTest, AnotherOpticalDriverAnswersNoQueryOfOurs) {
    testing_support::TempDir dir;
    pc::MachineConfig config;
    config.driver = pc::DriverKind::OtherOptic;
    config.opticalDrives['E'] = {(dir.path() / "e.img").string(), 0};
    testing_support::bootTestMachine(config);
    EXPECT_NE(callEntry(0xFF, 5).al(), 0);
}

// Every way into the drive, for a drive whose image could not be mounted.
void expectNotReadyEverywhere(pc::optical::OpticalDrive& drive) {
    using optical_test::dosPath;
    const pc::DosError notReady = pc::DosError::DriveNotReady;
    EXPECT_EQ(drive.open(dosPath({"A.DAT"}), 0).error, notReady);
    EXPECT_EQ(drive.open(dosPath({"A.DAT"}, "[1]"), 0).error, notReady);
    EXPECT_EQ(drive.create(dosPath({"A.DAT"}), 0x20).error, notReady);
    EXPECT_EQ(drive.attributes(dosPath({"A.DAT"})).error, notReady);
    EXPECT_EQ(drive.list(dosPath({})).error, notReady);
    EXPECT_EQ(drive.freeSpace().error, notReady);
    EXPECT_TRUE(drive.isDirectory(dosPath({})));  // so that DOS goes on to ask the drive
    EXPECT_FALSE(drive.isDirectory(dosPath({"DIR"})));
    EXPECT_EQ(drive.readiness(), notReady);
    EXPECT_FALSE(drive.volumeLabel().has_value());
    for (uint8_t code = 0; code < 5; ++code) {
        std::memset(optical_test::scratchBytes(), 0, 64);
        optical_test::scratchBytes()[0] = code;
        EXPECT_EQ(drive.deviceControl(false, optical_test::scratchAddress(0), 46), notReady);
        EXPECT_EQ(drive.deviceControl(true, optical_test::scratchAddress(0), 30), notReady);
    }
}

TEST(ResidentDriverTest, DamagedImagesLeaveTheDriveNotReadyAndNeverCrash) {
    struct Case {
        const char* name;
        std::function<void(const std::string& image)> damage;
    };
    auto fillWith = [](std::string bytes) {
        return [bytes](const std::string& image) {
            std::ofstream(image, std::ios::binary | std::ios::trunc) << bytes;
        };
    };
    std::string random(4096, '\0');
    uint32_t seed = 12345;
    for (char& c : random) {
        seed = seed * 1103515245 + 12345;
        c = static_cast<char>(seed >> 16);
    }
    const Case cases[] = {
        {"garbage", fillWith(random)},
        {"text", fillWith("this is no volume image at all\n")},
        {"zeros", fillWith(std::string(8192, '\0'))},
        {"a good image with its middle overwritten",
         [](const std::string& image) {
             std::fstream f(image, std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(40);
             f << std::string(64, '\xA5');
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpticalMachine m;
        m.write({"A.DAT"}, "first", 0, 0x21);
        m.write({"A.DAT"}, "second", 0, 0x21);
        c.damage(m.image());
        m.boot();
        EXPECT_FALSE(m.drive().volume().present());
        EXPECT_NE(pc::machine().optical().driveProblem(kLetter), "");
        // Still the driver's drive: the program gets to hear that it is not ready.
        EXPECT_EQ(callEntry(0xFF, kLetter - 64).al(), 0);
        expectNotReadyEverywhere(m.drive());
        // Through DOS: the root can be entered; a directory below it is not ready, never
        // "path not found", which would tell the program the path is wrong.
        EXPECT_FALSE(dos_test::withPath(0x3B00, "E:\\").carry);
        pc::Cpu below = dos_test::withPath(0x3B00, "E:\\DIR");
        EXPECT_TRUE(below.carry);
        EXPECT_EQ(below.ax, static_cast<uint16_t>(pc::DosError::DriveNotReady));
    }
}

TEST(ResidentDriverTest, AMissingImageIsABlankDiscWhoseFileTheFirstWriteMakes) {
    // Looking at a drive never makes a file: a mistyped image name leaves nothing
    // behind, and a dangling link never gets its target made elsewhere.
    struct Case {
        const char* name;
        std::string image;           // under the test directory
        const char* link = nullptr;  // the image is a link to this, which does not exist
        bool made;                   // the first write makes the image
    };
    const Case cases[] = {
        {.name = "missing", .image = "e.img", .made = true},
        {.name = "in a missing directory", .image = "no-such-dir/e.img", .made = false},
        {.name = "a dangling link", .image = "e.img", .link = "elsewhere.img", .made = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        std::filesystem::path image = dir.path() / c.image;
        if (c.link) std::filesystem::create_symlink(dir.path() / c.link, image);
        pc::MachineConfig config;
        config.opticalDrives[kLetter] = {image.string(), 123456};
        pc::Machine& machine = testing_support::bootTestMachine(config);
        auto* drive = dynamic_cast<pc::optical::OpticalDrive*>(machine.dos().drive(kLetter));
        ASSERT_NE(drive, nullptr);
        EXPECT_EQ(machine.optical().driveProblem(kLetter), "");
        EXPECT_TRUE(drive->volume().present());
        EXPECT_FALSE(drive->volume().ready());
        EXPECT_EQ(drive->list(optical_test::dosPath({})).error, pc::DosError::DriveNotReady);
        EXPECT_FALSE(drive->volumeLabel().has_value());
        EXPECT_EQ(drive->volume().store().capacity(), 123456u);
        if (!c.link) {
            EXPECT_FALSE(std::filesystem::exists(image)) << "looking made the image";
        }
        EXPECT_EQ(drive->volume().store().initialise("NEW", 0, 0x21),
                  c.made ? volume::Code::Ok : volume::Code::Failed);
        if (c.link) {
            EXPECT_FALSE(std::filesystem::exists(dir.path() / c.link)) << "made through the link";
        }
        if (!c.made) continue;
        EXPECT_TRUE(drive->list(optical_test::dosPath({})).ok());
        testing_support::bootTestMachine({});  // lets the image go
        volume::Status e;
        auto again =
            volume::Volume::mount(testing_support::fileStorage(image.string(), false, true), 0, e);
        ASSERT_TRUE(again);
        EXPECT_EQ(e, volume::Code::Ok);
        EXPECT_EQ(again->label(), "NEW");
        EXPECT_EQ(again->capacity(), 123456u);
    }
}

TEST(ResidentDriverTest, AnImageThatIsNoRegularFileIsRefusedAtOnce) {
    // A FIFO would hang an open that waits for a writer; none of these is ever an image.
    struct Case {
        const char* name;
        std::function<std::string(const std::filesystem::path& dir)> make;
        const char* problem;
    };
    const Case cases[] = {
        {"a FIFO",
         [](const std::filesystem::path& dir) {
             std::string path = (dir / "fifo.img").string();
             EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
             return path;
         },
         "a FIFO, not an image file"},
        {"a directory",
         [](const std::filesystem::path& dir) {
             std::filesystem::create_directory(dir / "dir.img");
             return (dir / "dir.img").string();
         },
         "a directory, not an image file"},
        {"a device", [](const std::filesystem::path&) { return std::string("/dev/null"); },
         "a device, not an image file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        pc::MachineConfig config;
        config.opticalDrives[kLetter] = {c.make(dir.path()), 0};
        pc::Machine& machine = testing_support::bootTestMachine(config);
        auto* drive = dynamic_cast<pc::optical::OpticalDrive*>(machine.dos().drive(kLetter));
        ASSERT_NE(drive, nullptr);
        EXPECT_EQ(machine.optical().driveProblem(kLetter), c.problem);
        expectNotReadyEverywhere(*drive);
    }
}

}  // namespace

namespace {

// The first use of a drive says once, on standard error, what the user should know of
// it: why it is not ready, a blank disc, damage and what is still served. A drive the
// program never uses says nothing, and a good image needs no word.
TEST(ResidentDriverTest, ADriveSaysOnceWhyItIsNotReady) {
    auto dataImage = [](const std::string& image, bool damaged) {
        {
            OpticalMachine m;
            m.write({"A.DAT"}, std::string(4000, 'a'), 0, 0x21);
            m.write({"B.DAT"}, std::string(4000, 'b'), 0, 0x21);
            std::filesystem::copy_file(m.image(), image);
        }
        if (!damaged) return;
        // The file record of the second file: a record the index is built from.
        std::string bytes = testing_support::readHostFile(image);
        bytes[bytes.find("B.DAT")] ^= 0x5A;
        testing_support::writeHostFile(image, bytes);
    };
    // An erasure of every version of B.DAT killed before its zero fill.
    auto killedErasure = [&](const std::string& image) {
        dataImage(image, false);
        std::string bytes = testing_support::readHostFile(image);
        auto disk = std::make_shared<volume_test::Disk>();
        disk->bytes.assign(bytes.begin(), bytes.end());
        volume::Status e;
        auto vol = volume_test::mountDisk(disk, e);
        disk->overwritesLeft = 0;
        EXPECT_EQ(vol->eradicate({"B.DAT"}, true), volume::Code::Failed);
        testing_support::writeHostFile(image, {disk->bytes.begin(), disk->bytes.end()});
    };
    struct Case {
        const char* name;
        std::function<void(const std::string& image)> prepare;
        std::string says;  // after "util7d40: optical drive E: IMAGE: "; "" for nothing
        bool ready;
        const char* alsoSays = "";  // further on in the same line
        bool heldByReader = false;  // another program reads the image meanwhile
    };
    const Case cases[] = {
        {.name = "a missing image",
         .prepare = [](const std::string&) {},
         .says = "no such file: the drive holds a blank disc, and OPINIT makes the image",
         .ready = false},
        {.name = "an image never initialised",
         .prepare = [](const std::string& image) { (void)volume::Volume::createBlank(image, 0); },
         .says = "a blank disc: the volume is not initialised (OPINIT initialises it)",
         .ready = false},
        {.name = "a directory",
         .prepare = [](const std::string& image) { std::filesystem::create_directory(image); },
         .says = "a directory, not an image file; the drive is not ready",
         .ready = false},
        {.name = "no volume image",
         .prepare = [](const std::string& image) { std::ofstream(image) << "just some text\n"; },
         .says = "not a volume image, or its first record is damaged; the drive is not ready",
         .ready = false},
        {.name = "a damaged record",
         .prepare = [&](const std::string& image) { dataImage(image, true); },
         .says = "the image is damaged: committed data damaged at offset ",
         .ready = true},
        {.name = "a good image",
         .prepare = [&](const std::string& image) { dataImage(image, false); },
         .says = "",
         .ready = true},
        // What the mount found and does about it is never left unsaid.
        {.name = "a torn tail",
         .prepare =
             [&](const std::string& image) {
                 dataImage(image, false);
                 std::ofstream(image, std::ios::binary | std::ios::app)
                     << std::string("OVOL\x01\x02", 6);
             },
         .says = "torn tail at offset ",
         .ready = true,
         .alsoSays = "6 bytes of an unfinished write are cut before the next write"},
        {.name = "a damaged last record",
         .prepare =
             [&](const std::string& image) {
                 dataImage(image, false);
                 std::string bytes = testing_support::readHostFile(image);
                 bytes.back() ^= 0x5A;  // the commit of B.DAT
                 testing_support::writeHostFile(image, bytes);
             },
         .says = "the image is damaged: committed data damaged at offset ",
         .ready = true,
         .alsoSays = "commit record payload checksum mismatch; the last record is whole but "
                     "damaged, and may hold committed work: it is kept, not cut (a repair "
                     "cuts it, when asked)"},
        {.name = "an interrupted erasure",
         .prepare = killedErasure,
         .says = "an interrupted erasure was finished",
         .ready = true},
        {.name = "an interrupted erasure, the image in use",
         .prepare = killedErasure,
         .says = "an interrupted erasure is not finished (the image is in use by another "
                 "program; the next write finishes it)",
         .ready = true,
         .heldByReader = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const std::string image = (dir.path() / "e.img").string();
        c.prepare(image);
        const std::string prepared = std::filesystem::is_regular_file(image)
                                         ? testing_support::readHostFile(image)
                                         : std::string();
        std::unique_ptr<volume::Storage> reader;
        if (c.heldByReader) reader = testing_support::fileStorage(image, false, true);
        pc::MachineConfig config;
        config.opticalDrives[kLetter] = {image, 0};
        // Held, the erasure is not waited for here: the wait and its word are lock-wait's.
        if (c.heldByReader) config.lockWaitMs = 0;
        pc::Machine& machine = testing_support::bootTestMachine(config);
        EXPECT_EQ(machine.capturedErr, "") << "said before the drive was used";
        auto* drive = dynamic_cast<pc::optical::OpticalDrive*>(machine.dos().drive(kLetter));
        ASSERT_NE(drive, nullptr);
        for (int use = 0; use < 3; ++use) {
            EXPECT_EQ(drive->list(optical_test::dosPath({})).ok(), c.ready);
            drive->volumeLabel();
        }
        if (c.says.empty()) {
            EXPECT_EQ(machine.capturedErr, "");
            continue;
        }
        const std::string start = "util7d40: optical drive E: " + image + ": " + c.says;
        EXPECT_EQ(machine.capturedErr.rfind(start, 0), 0u) << machine.capturedErr;
        EXPECT_NE(machine.capturedErr.find(c.alsoSays), std::string::npos) << machine.capturedErr;
        // The erasure is finished at the start when it can be, and only then.
        if (std::string(c.name).starts_with("an interrupted erasure")) {
            EXPECT_EQ(testing_support::readHostFile(image) == prepared, c.heldByReader);
        }
        EXPECT_EQ(machine.capturedErr.find('\n'), machine.capturedErr.size() - 1)
            << "said more than once: " << machine.capturedErr;
        if (!c.heldByReader) continue;
        // Let go, the first write finishes the erasure before its own records, and says so.
        reader.reset();
        auto made = drive->create(optical_test::dosPath({"NEW.DAT"}), 0x20);
        EXPECT_EQ(made.error, pc::DosError::None);
        EXPECT_NE(machine.capturedErr.find("util7d40: optical drive E: " + image +
                                           ": an interrupted erasure was finished before this "
                                           "write\n"),
                  std::string::npos)
            << machine.capturedErr;
        EXPECT_EQ(testing_support::readHostFile(image).find(std::string(4000, 'b')),
                  std::string::npos)
            << "the erased bytes are still there";
    }
}

// An initialised volume's image in `dir`, made before the machine starts.
std::string initialisedImage(const testing_support::TempDir& dir, const char* label) {
    const std::string image = (dir.path() / "e.img").string();
    EXPECT_EQ(volume::Volume::createBlank(image, 0), volume::Code::Ok);
    volume::Status e;
    auto vol = volume::Volume::mount(testing_support::fileStorage(image, false, false), 0, e);
    EXPECT_EQ(vol->initialise(label, 0, 0x21), volume::Code::Ok);
    return image;
}

// A machine whose drive E: holds `image` and waits for no other program.
pc::Machine& bootNotWaiting(const std::string& image) {
    pc::MachineConfig config;
    config.opticalDrives[kLetter] = {image, 0};
    config.lockWaitMs = 0;
    return testing_support::bootTestMachine(config);
}

// Each change refused because another program keeps the image says so, also the same
// words again; once the image is let go, the drive writes.
TEST(ResidentDriverTest, EveryRefusedChangeIsTold) {
    testing_support::TempDir dir;
    const std::string image = initialisedImage(dir, "HELD");
    pc::Machine& machine = bootNotWaiting(image);
    auto* drive = dynamic_cast<pc::optical::OpticalDrive*>(machine.dos().drive(kLetter));
    ASSERT_NE(drive, nullptr);
    const std::string refused = "util7d40: optical drive E: " + image +
                                ": write to the image failed: the image is in use by another "
                                "program; nothing was written\n";
    auto reader = testing_support::fileStorage(image, false, true);
    for (const char* name : {"A.DAT", "B.DAT"})
        EXPECT_NE(drive->create(optical_test::dosPath({name}), 0x20).error, pc::DosError::None);
    EXPECT_EQ(machine.capturedErr, refused + refused);
    reader.reset();
    EXPECT_EQ(drive->create(optical_test::dosPath({"C.DAT"}), 0x20).error, pc::DosError::None);
    EXPECT_EQ(machine.capturedErr, refused + refused);
}

// A failure the volume answers with again and again, as damage is at each read of it, is
// said once; every read still fails.
TEST(ResidentDriverTest, DamageEveryReadMeetsIsSaidOnce) {
    testing_support::TempDir dir;
    const std::string image = initialisedImage(dir, "HURT");
    {
        volume::Status e;
        auto vol = volume::Volume::mount(testing_support::fileStorage(image, false, false), 0, e);
        std::unique_ptr<volume::VersionWriter> writer;
        ASSERT_EQ(vol->createVersion({"A.TXT"}, 0, 0x21, writer), volume::Code::Ok);
        const std::string text = "the bytes of the version";
        ASSERT_EQ(writer->write({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, e),
                  text.size());
        ASSERT_EQ(writer->commit(), volume::Code::Ok);
    }
    std::string bytes = testing_support::readHostFile(image);
    bytes[bytes.find("the bytes") + 1] ^= 0x01;
    testing_support::writeHostFile(image, bytes);
    pc::Machine& machine = bootNotWaiting(image);
    auto* drive = dynamic_cast<pc::optical::OpticalDrive*>(machine.dos().drive(kLetter));
    ASSERT_NE(drive, nullptr);
    for (int read = 0; read < 3; ++read) {
        auto opened = drive->open(optical_test::dosPath({"A.TXT"}), 0);
        ASSERT_EQ(opened.error, pc::DosError::None);
        uint8_t buffer[64];
        EXPECT_NE(opened.value->read(buffer).error, pc::DosError::None) << read;
    }
    const std::string said =
        "util7d40: optical drive E: " + image + ": committed data damaged at offset ";
    EXPECT_EQ(machine.capturedErr.rfind(said, 0), 0u) << machine.capturedErr;
    EXPECT_EQ(machine.capturedErr.find('\n'), machine.capturedErr.size() - 1)
        << "said more than once: " << machine.capturedErr;
}

// An image another program was writing when the machine started: the drive is not
// ready until the program has waited for its user once the writer is done (a menu
// started meanwhile is not left without its drive), and a try while it still writes
// says so again.
TEST(ResidentDriverTest, AnImageInUseAtTheStartIsTriedAgainAfterTheUserWasWaitedFor) {
    testing_support::TempDir dir;
    const std::string image = initialisedImage(dir, "LATER");
    auto writer = testing_support::fileStorage(image, true, false);  // exclusive: at work
    ASSERT_TRUE(writer);
    pc::Machine& machine = bootNotWaiting(image);
    auto* drive = dynamic_cast<pc::optical::OpticalDrive*>(machine.dos().drive(kLetter));
    ASSERT_NE(drive, nullptr);
    const std::string inUse = "util7d40: optical drive E: " + image +
                              ": the image is in use by another program; the drive is not ready\n";
    EXPECT_FALSE(drive->list(optical_test::dosPath({})).ok());
    machine.dos().idle();
    EXPECT_FALSE(drive->list(optical_test::dosPath({})).ok());
    EXPECT_FALSE(drive->list(optical_test::dosPath({})).ok());  // one try a wait
    EXPECT_EQ(machine.capturedErr, inUse + inUse);
    writer.reset();
    EXPECT_FALSE(drive->list(optical_test::dosPath({})).ok()) << "tried before the user was";
    machine.dos().idle();
    EXPECT_TRUE(drive->list(optical_test::dosPath({})).ok());
    EXPECT_EQ(drive->volumeLabel(), "LATER");
    EXPECT_EQ(machine.optical().driveProblem(kLetter), "");
    EXPECT_EQ(machine.capturedErr, inUse + inUse);
}

// What the mount on such a retry found (here a torn tail the other program left) is said
// at the drive's first use once it is ready, as at a mount at the start.
TEST(ResidentDriverTest, AnImageMountedOnARetrySaysWhatItsMountFound) {
    testing_support::TempDir dir;
    const std::string image = initialisedImage(dir, "LATER");
    auto writer = testing_support::fileStorage(image, true, false);
    ASSERT_TRUE(writer);
    pc::Machine& machine = bootNotWaiting(image);
    auto* drive = dynamic_cast<pc::optical::OpticalDrive*>(machine.dos().drive(kLetter));
    ASSERT_NE(drive, nullptr);
    const std::string bytes = testing_support::readHostFile(image);
    testing_support::writeHostFile(image, bytes + std::string(100, '\0'));  // killed mid-write
    writer.reset();
    machine.capturedErr.clear();
    machine.dos().idle();
    EXPECT_TRUE(drive->list(optical_test::dosPath({})).ok());
    EXPECT_TRUE(drive->list(optical_test::dosPath({})).ok());
    EXPECT_EQ(machine.capturedErr, "util7d40: optical drive E: " + image +
                                       ": torn tail at offset " + std::to_string(bytes.size()) +
                                       ": no record header (bad magic number); 100 bytes of an "
                                       "unfinished write are cut before the next write\n")
        << "said once";
}

// Damage costs what it touches: the versions that verify are read. A damaged record the
// index is built from makes the volume read-only and the image stays as it was; damaged
// data bytes fail only the reads that reach them, and the volume takes new versions.
TEST(ResidentDriverTest, ADamagedImageIsServedAsFarAsItVerifies) {
    struct Case {
        const char* name;
        const char* flip;  // the first byte of this text in the image is changed
        bool writable;
        bool badListed;  // BAD.DAT is still listed
    } cases[] = {
        {.name = "data", .flip = "bbbb", .writable = true, .badListed = true},
        {.name = "a file record", .flip = "BAD.DAT", .writable = false, .badListed = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const std::string image = (dir.path() / "e.img").string();
        {
            OpticalMachine m;
            m.write({"GOOD.DAT"}, "intact", 0, 0x21);
            m.write({"BAD.DAT"}, std::string(4000, 'b'), 0, 0x21);
            std::filesystem::copy_file(m.image(), image);
        }
        std::string bytes = testing_support::readHostFile(image);
        size_t at = bytes.find(c.flip);
        ASSERT_NE(at, std::string::npos);
        bytes[at] ^= 0x5A;
        testing_support::writeHostFile(image, bytes);

        pc::MachineConfig config;
        config.opticalDrives[kLetter] = {image, 0};
        pc::Machine& machine = testing_support::bootTestMachine(config);
        auto* drive = dynamic_cast<pc::optical::OpticalDrive*>(machine.dos().drive(kLetter));
        ASSERT_NE(drive, nullptr);
        EXPECT_EQ(drive->volume().store().readOnly(), !c.writable);
        auto listed = drive->list(optical_test::dosPath({}));
        ASSERT_TRUE(listed.ok());
        EXPECT_EQ(listed.value.size(), c.badListed ? 2u : 1u);
        auto good = drive->open(optical_test::dosPath({"GOOD.DAT"}), 0);
        ASSERT_TRUE(good.ok());
        uint8_t read[16] = {};
        auto count = good.value->read(read);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(read), count.value), "intact");
        if (c.badListed) {
            auto bad = drive->open(optical_test::dosPath({"BAD.DAT"}), 0);
            ASSERT_TRUE(bad.ok());
            EXPECT_FALSE(bad.value->read(read).ok()) << "damaged bytes are never served";
        }
        EXPECT_EQ(drive->create(optical_test::dosPath({"NEW.DAT"}), 0).error == pc::DosError::None,
                  c.writable);
        testing_support::bootTestMachine({});  // lets the image go
        if (!c.writable) {
            EXPECT_EQ(testing_support::readHostFile(image), bytes);
        }
    }
}

}  // namespace
