// Images as host files: creation, locking, and erasure that destroys the bytes in the
// file itself unless a live version still shares them.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "support/file_storage.h"
#include "support/test_machine.h"
#include "tests/volume/volume_model.h"
#include "volume/check.h"

namespace volume_test {
namespace {

using volume::Code;
using volume::Status;

// Tests of refusals wait briefly: the waiting itself is tested on its own.
const volume::LockWait kBrief{std::chrono::milliseconds(20), {}};

// Reads the file through a stream of its own, apart from any storage, so a test can look at the
// image while a volume has it mounted. A file that cannot be opened gives an empty string.
std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test its own directory with a blank image of 1 << 22 (4194304) bytes. Tests reach the
// volume through mount(), look at the raw file through imageHolds() or fileBytes(), and end in
// TearDown(), which checks the image they leave.
class FileImage : public ::testing::Test {
  protected:
    void SetUp() override {
        image = (dir.path() / "volume.img").string();
        ASSERT_EQ(volume::Volume::createBlank(image, 1 << 22), Code::Ok);
    }
    // Each test must leave an image that checks clean with no erasure pending, so one that damages
    // the file has to put it right before it ends.
    void TearDown() override {
        // The volume goes first: its storage is open for writing, and the reader opened next would
        // be refused beside it.
        vol.reset();
        auto storage = testing_support::fileStorage(image, false, true);
        ASSERT_TRUE(storage);
        volume::CheckReport r = volume::checkImage(*storage);
        EXPECT_EQ(r.state, volume::ImageState::Clean) << r.faultReason;
        EXPECT_FALSE(r.erasureUnfinished);
    }
    // Opens the image anew for writing. Called again in the middle of a test, it makes what
    // follows rest on what the file holds rather than on the earlier volume's memory.
    void mount() {
        // The old volume must let go of its lock before the same image is opened for writing
        // again.
        vol.reset();
        Status e;
        vol =
            volume::Volume::mount(testing_support::fileStorage(image, false, false), 0, e, &found);
        ASSERT_TRUE(vol);
        ASSERT_EQ(e, Code::Ok);
    }
    // Finds only text that lies in one run in the file; text split between two records would not
    // be found.
    bool imageHolds(const std::string& text) {
        return fileBytes(image).find(text) != std::string::npos;
    }

    // Declared before the volume, so it is destroyed after it.
    testing_support::TempDir dir;
    std::string image;
    std::unique_ptr<volume::Volume> vol;
    std::string found;  // what the last mount() found besides
};

TEST_F(FileImage, CreateNeverOverwritesAndLeavesNoTemporaryFile) {
    std::string before = fileBytes(image);
    EXPECT_EQ(volume::Volume::createBlank(image, 0), Code::AccessDenied);
    EXPECT_EQ(fileBytes(image), before);
    // Only volume.img may be there; a temporary file left by either createBlank() call would make
    // the count 2.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1u);
    // The parent directory "no" does not exist, so this is a failure of the host and not a refusal
    // to overwrite.
    EXPECT_EQ(volume::Volume::createBlank((dir.path() / "no" / "such.img").string(), 0),
              Code::Failed);
    mount();
    EXPECT_FALSE(vol->initialised());
    // mount() passes a capacity of 0, so this value comes from the image, where createBlank() put
    // it.
    EXPECT_EQ(vol->capacity(), uint64_t{1} << 22);
}

// Who may open an image while another program has it: readers share it, and a drive
// (shared until its first change) reads beside them; a change needs the image alone,
// and whoever is refused hears why.
TEST_F(FileImage, ReadersShareAndAChangeNeedsTheImageAlone) {
    enum class Opener { Reader, Writer, Drive };
    // Opens the image in the given way and returns null if refused, with the reason in `why` when
    // one is passed. Drive leaves the switch for the shared open below it.
    auto open = [&](Opener how, Status* why = nullptr) {
        switch (how) {
            case Opener::Reader:
                return testing_support::fileStorage(image, false, true, why, kBrief);
            case Opener::Writer:
                return testing_support::fileStorage(image, false, false, why, kBrief);
            case Opener::Drive:
                break;
        }
        return testing_support::sharedFileStorage(image, why, kBrief);
    };
    struct Case {
        const char* name;
        Opener holder, second;
        bool opens;  // the second opens beside the holder
    };
    const Case cases[] = {
        {.name = "a drive beside a reader",
         .holder = Opener::Reader,
         .second = Opener::Drive,
         .opens = true},
        {.name = "a reader beside a drive",
         .holder = Opener::Drive,
         .second = Opener::Reader,
         .opens = true},
        {.name = "two drives", .holder = Opener::Drive, .second = Opener::Drive, .opens = true},
        {.name = "a drive while a writer writes",
         .holder = Opener::Writer,
         .second = Opener::Drive,
         .opens = false},
        {.name = "a writer while a drive reads",
         .holder = Opener::Drive,
         .second = Opener::Writer,
         .opens = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto holder = open(c.holder);
        ASSERT_TRUE(holder);
        Status why;
        auto second = open(c.second, &why);
        EXPECT_EQ(second != nullptr, c.opens);
        if (!second) {
            EXPECT_EQ(why, Code::InUse);
            EXPECT_EQ(why.message(), "the image is in use by another program");
            continue;
        }
        // Only a drive goes on to attempt a change; a reader that got in has nothing more to show.
        if (c.second != Opener::Drive) continue;
        // The drive's change waits its time for the holder, then fails, says why, and
        // writes nothing.
        std::string before = fileBytes(image);
        Status e;
        auto drive = volume::Volume::mount(std::move(second), 0, e);
        ASSERT_TRUE(drive);
        // The first change needs the image alone, and `holder` is still open, so the wait of 20 ms
        // runs out.
        Status late = drive->initialise("LATE", 0, 0);
        EXPECT_EQ(late, Code::InUse);
        EXPECT_NE(late.message().find("the image is in use by another program"), std::string::npos)
            << late;
        EXPECT_EQ(fileBytes(image), before);
        // The refused change has not cost the drive its shared lock.
        holder.reset();
        // With the holder gone, the drive's shared lock is all that can refuse this writer.
        EXPECT_FALSE(open(Opener::Writer)) << "a writer got in beside the drive";
    }
}

// Follows one drive through its lock: shared while it only reads, exclusive from initialise() on,
// and released when the volume is destroyed.
TEST_F(FileImage, ADriveHoldsTheImageAloneFromItsFirstChange) {
    Status e;
    auto drive =
        volume::Volume::mount(testing_support::sharedFileStorage(image, nullptr, kBrief), 0, e);
    ASSERT_TRUE(drive);
    // This reader is a temporary, gone at the end of the statement; if it stayed open,
    // initialise() below would be refused.
    EXPECT_TRUE(testing_support::fileStorage(image, false, true, nullptr, kBrief))
        << "a reader while it reads";
    ASSERT_EQ(drive->initialise("MINE", 0, 0), Code::Ok);
    Status why;
    EXPECT_FALSE(testing_support::fileStorage(image, false, true, &why, kBrief))
        << "a reader while it writes";
    EXPECT_EQ(why.message(), "the image is in use by another program");
    ASSERT_EQ(drive->makeDirectory({"D"}, 0, 0), Code::Ok);
    drive.reset();
    EXPECT_TRUE(testing_support::fileStorage(image, false, false, nullptr, kBrief))
        << "let go at the end";
}

// Checks both directions: an open writer keeps out writers and readers, and an open reader keeps
// out writers but not other readers.
TEST_F(FileImage, OneWriterAtATime) {
    mount();
    EXPECT_FALSE(testing_support::fileStorage(image, false, false, nullptr, kBrief))
        << "a second writer";
    EXPECT_FALSE(testing_support::fileStorage(image, false, true, nullptr, kBrief))
        << "a reader while writing";
    vol.reset();
    auto reader = testing_support::fileStorage(image, false, true, nullptr, kBrief);
    ASSERT_TRUE(reader);
    EXPECT_TRUE(testing_support::fileStorage(image, false, true, nullptr, kBrief))
        << "readers share";
    EXPECT_FALSE(testing_support::fileStorage(image, false, false, nullptr, kBrief));
    EXPECT_FALSE(reader->writable());
    // A storage opened as a reader refuses the append itself and returns an error.
    EXPECT_FALSE(reader->append(std::vector<uint8_t>{1}).ok());
}

TEST_F(FileImage, MissingOrEmptyFiles) {
    std::string other = (dir.path() / "other.img").string();
    // Without the create flag, a missing file is refused and not made.
    EXPECT_FALSE(testing_support::fileStorage(other, false, false));
    Status e;
    // With the create flag the file starts empty, and the 5000 passed to the mount becomes the new
    // volume's capacity.
    auto made = volume::Volume::mount(testing_support::fileStorage(other, true, false), 5000, e);
    ASSERT_TRUE(made) << "an empty new file becomes a blank volume";
    EXPECT_EQ(made->capacity(), 5000u);
    EXPECT_FALSE(volume::Volume::mount(nullptr, 0, e));
    EXPECT_EQ(e, Code::Failed);
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before the mount reads it.
    std::ofstream(dir.path() / "text.img") << "just some text, no volume";
    auto text = volume::Volume::mount(
        testing_support::fileStorage((dir.path() / "text.img").string(), false, false), 0, e);
    EXPECT_FALSE(text);
    EXPECT_EQ(e, Code::Corrupt);
    // A file that is not empty and not a volume must be left as it was, not turned into a blank
    // one.
    EXPECT_EQ(fileBytes(dir.path() / "text.img"), "just some text, no volume");
}

TEST_F(FileImage, EradicationDestroysTheBytesUnlessShared) {
    mount();
    ASSERT_EQ(vol->initialise("SECRETS", 0, 0), Code::Ok);
    const std::string alpha = "ALPHA-PAYLOAD-must-vanish-0001";
    const std::string bravo = "BRAVO-PAYLOAD-shared-copy-0002";
    const std::string keep = "KEEP-PAYLOAD-older-version-03";
    // The 30 bytes of alpha repeated 50000 times, so the version spans several records and a
    // stretch missed by the erasure would still show the text.
    std::string big;
    while (big.size() < 1'500'000) big += alpha;
    ASSERT_EQ(writeVersion(*vol, {"K.TXT"}, keep), Code::Ok);
    ASSERT_EQ(writeVersion(*vol, {"K.TXT"}, big, 400'000), Code::Ok);
    ASSERT_EQ(writeVersion(*vol, {"B.TXT"}, bravo), Code::Ok);
    // COPY.TXT now refers to the same data as B.TXT, so bravo has two references.
    ASSERT_EQ(vol->shareVersion({"B.TXT"}, 0, {"COPY.TXT"}, std::nullopt), Code::Ok);
    mount();
    ASSERT_TRUE(imageHolds(alpha) && imageHolds(bravo) && imageHolds(keep));

    // With false only the latest version goes; with true, as further down, the older one goes too.
    ASSERT_EQ(vol->eradicate({"K.TXT"}, false), Code::Ok);
    EXPECT_FALSE(imageHolds(alpha)) << "the latest version's bytes are gone from the file";
    EXPECT_TRUE(imageHolds(keep)) << "the older version stays";

    ASSERT_EQ(vol->eradicate({"B.TXT"}, true), Code::Ok);
    EXPECT_TRUE(imageHolds(bravo)) << "a live shared copy keeps the data";
    Status e;
    EXPECT_EQ(readAll(*vol, {"COPY.TXT"}, 0, e), bravo);
    // The shared copy must also be readable from the file alone, after the erasure has been
    // recorded.
    mount();
    EXPECT_EQ(readAll(*vol, {"COPY.TXT"}, 0, e), bravo);

    ASSERT_EQ(vol->eradicate({"COPY.TXT"}, true), Code::Ok);
    EXPECT_FALSE(imageHolds(bravo)) << "the last reference gone, the data goes";
    ASSERT_EQ(vol->eradicate({"K.TXT"}, true), Code::Ok);
    EXPECT_FALSE(imageHolds(keep));
    mount();
    std::vector<volume::EntryInfo> entries;
    ASSERT_EQ(vol->list({}, entries), Code::Ok);
    EXPECT_TRUE(entries.empty());
}

// The host refuses to let the file grow (as a full disk would) in the middle of a
// record: the store fails, and the next mount cuts the half record and keeps the rest.
TEST_F(FileImage, HostFileThatCannotGrow) {
    mount();
    ASSERT_EQ(vol->initialise("LIMITED", 0, 0), Code::Ok);
    ASSERT_EQ(writeVersion(*vol, {"KEPT"}, "committed"), Code::Ok);
    uint64_t size = std::filesystem::file_size(image);
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process when a write passes the limit; ignored, it lets the
    // write fail with EFBIG.
    auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    // Leaves room for 1000 more bytes, too few for a record carrying 3000 bytes of data. Only the
    // soft limit is lowered, so it can be raised again.
    limited.rlim_cur = size + 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is kept and checked only after the limit and signal are restored, since both
    // apply to the whole test process.
    Status written = writeVersion(*vol, {"BIG"}, std::string(5000, 'b'), 3000);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(written, Code::Failed);
    // The failure keeps the system's reason.
    EXPECT_NE(written.message().find(std::strerror(EFBIG)), std::string::npos) << written;
    EXPECT_EQ(std::filesystem::file_size(image), size + 1000) << "a half record reached the file";
    // The limit is lifted by now, yet the volume goes on refusing changes until it is mounted
    // again.
    EXPECT_EQ(vol->makeDirectory({"D"}, 0, 0), Code::Failed);
    mount();
    EXPECT_NE(found.find("torn tail"), std::string::npos) << found;
    Status e;
    EXPECT_EQ(readAll(*vol, {"KEPT"}, 0, e), "committed");
    std::vector<volume::VersionInfo> versions;
    ASSERT_EQ(vol->versions({"BIG"}, versions), Code::Ok);
    // The record that created BIG was whole before the cut, so the version is listed, but a status
    // other than 0 marks it incomplete.
    EXPECT_NE(versions[0].status, 0);
    EXPECT_EQ(versions[0].size, 0u) << "no part of the cut record is taken";
    ASSERT_EQ(writeVersion(*vol, {"BIG"}, "now it fits"), Code::Ok);
}

// A version's bytes as places in the image file: each piece is verified before it is
// named, the pieces together are the version's bytes, and a damaged record is refused
// as a read refuses it, for its own versions only.
TEST_F(FileImage, LocatedPiecesAreTheVersionsVerifiedBytes) {
    mount();
    ASSERT_EQ(vol->initialise("PLACES", 0, 0), Code::Ok);
    // Fills three whole data payloads and 1234 bytes of a fourth.
    std::string big(3 * volume::kMaxDataPayload + 1234, '\0');
    // Random bytes make a misplaced piece visible and let a 64-byte stretch be found by content;
    // the fixed seed makes runs repeat.
    std::mt19937 random(36);
    for (char& c : big) c = static_cast<char>(random());
    ASSERT_EQ(writeVersion(*vol, {"BIG"}, big, 1 << 22), Code::Ok);
    ASSERT_EQ(writeVersion(*vol, {"SMALL"}, "small bytes"), Code::Ok);
    mount();
    // Asks locate() for the pieces, then joins those bytes straight from the host file, so the
    // offsets are tested without the volume's own reading.
    auto gather = [&](const volume::Path& file, uint64_t offset, uint64_t length,
                      std::string& out) {
        std::vector<volume::Volume::ImagePiece> pieces;
        Status s = vol->locate(file, 0, offset, length, pieces);
        out.clear();
        const std::string bytes = fileBytes(image);
        for (const auto& p : pieces) out += bytes.substr(p.offset, p.length);
        return s;
    };
    struct Case {
        const char* what;
        volume::Path file;
        uint64_t offset, length;
    } cases[] = {
        {"the whole version", {"BIG"}, 0, big.size()},
        {"across a record's end", {"BIG"}, volume::kMaxDataPayload - 10, 100},
        {"past the end: up to it", {"BIG"}, big.size() - 5, 100},
        {"from the end: nothing", {"BIG"}, big.size(), 100},
        {"a small version", {"SMALL"}, 2, 5},
    };
    for (const Case& c : cases) {
        std::string got;
        ASSERT_EQ(gather(c.file, c.offset, c.length, got), Code::Ok) << c.what;
        std::string whole = c.file[0] == "BIG" ? big : std::string("small bytes");
        // The expected bytes are clipped as locate() should clip them: 5 bytes from the end with a
        // length of 100 gives 5, and an offset equal to the size gives none.
        EXPECT_EQ(got, whole.substr(std::min<uint64_t>(c.offset, whole.size()), c.length))
            << c.what;
    }
    std::string got;
    EXPECT_EQ(gather({"NONE"}, 0, 1, got), Code::NotFound);
    EXPECT_GE(vol->imageDescriptor(), 0);

    // A byte of BIG's second record changed: what reaches it is refused, what does not
    // is still named, and SMALL is untouched.
    vol.reset();
    // Finds where byte 50 of the second record's payload lies in the file, by searching for the 64
    // bytes that start there.
    const size_t at = fileBytes(image).find(big.substr(volume::kMaxDataPayload + 50, 64));
    ASSERT_NE(at, std::string::npos);
    // Opening for both input and output keeps the rest of the file; output alone would truncate
    // it. The stream closes on return, so the byte is written before the next mount.
    auto put = [&](char c) {
        std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(at));
        f.put(c);
    };
    put(static_cast<char>(~big[volume::kMaxDataPayload + 50]));
    // mount() expects Ok here too: the damage comes to light when the record's data is asked for,
    // not at the mount.
    mount();
    EXPECT_EQ(gather({"BIG"}, 0, big.size(), got), Code::Corrupt);
    EXPECT_EQ(got, "") << "nothing is named once a piece fails";
    EXPECT_EQ(gather({"BIG"}, 0, 1000, got), Code::Ok);
    EXPECT_EQ(got, big.substr(0, 1000));
    // This range begins at the third record, past the damaged one.
    EXPECT_EQ(gather({"BIG"}, 2 * volume::kMaxDataPayload, 10, got), Code::Ok);
    EXPECT_EQ(gather({"SMALL"}, 0, 100, got), Code::Ok);
    EXPECT_EQ(got, "small bytes");
    uint32_t count = 0;
    std::vector<uint8_t> into(100);
    // The range covers payload bytes 10 to 109 of the second record, and so the changed byte 50.
    EXPECT_EQ(vol->read({"BIG"}, 0, volume::kMaxDataPayload + 10, into, count), Code::Corrupt)
        << "a read meets the same damage";
    vol.reset();
    put(big[volume::kMaxDataPayload + 50]);  // the image whole again for the check after
}

}  // namespace
}  // namespace volume_test
