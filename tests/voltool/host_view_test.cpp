// The mount's host view without FUSE: which names a directory shows, what each path
// resolves to, the bytes a read returns and the status a version is shown with.
#include "tools/voltool/mount/host_view.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/volume/fault_storage.h"
#include "tests/volume/volume_model.h"

namespace {

using volume::Code;

class HostViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        disk = volume_test::blankDisk();
        volume::Status e;
        auto vol = volume_test::mountDisk(disk, e);
        ASSERT_EQ(vol->initialise("VIEW", 0, 0), Code::Ok);
        ASSERT_EQ(vol->makeDirectory({"DOCS"}, 0, 0), Code::Ok);
        ASSERT_EQ(volume_test::writeVersion(*vol, {"DOCS", "A.TXT"}, "first"), Code::Ok);
        ASSERT_EQ(volume_test::writeVersion(*vol, {"DOCS", "A.TXT"}, "second!"), Code::Ok);
        // A newest version whose writing was cut off: the plain name stays on the last
        // finished one.
        ASSERT_EQ(volume_test::writeVersion(*vol, {"DOCS", "A.TXT"}, "cut", 1 << 20, false),
                  Code::Ok);
        ASSERT_EQ(vol->shareVersion({"DOCS", "A.TXT"}, 1, {"B.TXT"}, std::nullopt), Code::Ok);
        vol.reset();
        vol = volume_test::mountDisk(disk, e);
        ASSERT_TRUE(vol);
        view = std::make_unique<voltool::HostView>(std::move(vol), 0);
    }

    std::vector<std::string> names(const std::string& path) {
        const voltool::ViewDirectory* d = nullptr;
        std::vector<std::string> out;
        if (view->directory(path, d) != 0) return out;
        for (size_t i = 0; i < d->size(); ++i) out.push_back(d->at(i).name);
        return out;
    }

    std::string contents(const std::string& path) {
        voltool::ViewVersion v;
        if (view->version(path, v) != 0) return "(none)";
        std::vector<uint8_t> buffer(64);
        long n = view->read(v, 0, buffer);
        return n < 0 ? "(error)" : std::string(buffer.begin(), buffer.begin() + n);
    }

    std::shared_ptr<volume_test::Disk> disk;
    std::unique_ptr<voltool::HostView> view;
};

TEST_F(HostViewTest, DirectoriesShowTheNewestFinishedVersionAndEveryVersionByNumber) {
    EXPECT_EQ(names("/"), (std::vector<std::string>{"DOCS", "B.TXT", "B.TXT;1"}));
    EXPECT_EQ(names("/DOCS"), (std::vector<std::string>{"A.TXT", "A.TXT;3", "A.TXT;2", "A.TXT;1"}));
}

TEST_F(HostViewTest, PathsResolveToTheirVersionsAndReadTheirBytes) {
    struct Case {
        const char* path;
        std::string bytes;
    } cases[] = {
        {"/DOCS/A.TXT", "second!"},  {"/DOCS/A.TXT;2", "second!"}, {"/DOCS/A.TXT;1", "first"},
        {"/DOCS/A.TXT;3", "cut"},    {"/B.TXT", "first"},          {"/B.TXT;1", "first"},
        {"/DOCS/A.TXT;4", "(none)"}, {"/DOCS/C.TXT", "(none)"},    {"/NONE/A.TXT", "(none)"},
    };
    for (const Case& c : cases) EXPECT_EQ(contents(c.path), c.bytes) << c.path;
}

TEST_F(HostViewTest, EachRefusalIsTheErrorAHostFileSystemGives) {
    const voltool::ViewEntry* e = nullptr;
    voltool::ViewVersion v;
    const voltool::ViewDirectory* d = nullptr;
    EXPECT_EQ(view->entry("/DOCS/NONE", e), -ENOENT);
    EXPECT_EQ(view->entry("/NONE/A.TXT", e), -ENOENT);
    EXPECT_EQ(view->directory("/DOCS/A.TXT", d), -ENOTDIR);
    EXPECT_EQ(view->directory("/DOCS/A.TXT/X", d), -ENOTDIR);
    EXPECT_EQ(view->version("/DOCS", v), -EISDIR);
}

TEST_F(HostViewTest, StatusTellsIncompleteAndSharedVersionsAndWhereSharedBytesComeFrom) {
    struct Case {
        const char* path;
        const char* status;
        std::optional<std::string> source;
    } cases[] = {
        {"/DOCS/A.TXT;1", "complete", std::nullopt},
        {"/DOCS/A.TXT;3", "incomplete", std::nullopt},
        {"/B.TXT;1", "shared", "/DOCS/A.TXT;1"},
    };
    for (const Case& c : cases) {
        voltool::ViewVersion v;
        const voltool::ViewEntry* e = nullptr;
        ASSERT_EQ(view->version(c.path, v), 0) << c.path;
        ASSERT_EQ(view->entry(c.path, e), 0) << c.path;
        EXPECT_EQ(view->status(v, *e), c.status) << c.path;
        EXPECT_EQ(view->source(v), c.source) << c.path;
    }
}

// A damaged data record answers EIO for the versions that read it, and only for them.
TEST_F(HostViewTest, DamagedBytesAreAnIoErrorForTheirVersionsOnly) {
    view.reset();
    std::string bytes(disk->bytes.begin(), disk->bytes.end());
    size_t at = bytes.find("second!");
    ASSERT_NE(at, std::string::npos);
    disk->bytes[at] ^= 0x20;
    volume::Status e;
    view = std::make_unique<voltool::HostView>(volume_test::mountDisk(disk, e), 0);
    EXPECT_EQ(contents("/DOCS/A.TXT;2"), "(error)");
    EXPECT_EQ(contents("/DOCS/A.TXT;1"), "first");
    EXPECT_EQ(contents("/B.TXT"), "first");
}

// Damage that took the records after a version's bytes leaves it incomplete, as a crash
// would, but some of what was written of it may be gone: it answers EIO, where the
// version a crash cut reads what it recorded.
TEST_F(HostViewTest, AVersionDamageCutShortIsAnIoErrorOneACrashCutReadsItsBytes) {
    view.reset();
    std::string bytes(disk->bytes.begin(), disk->bytes.end());
    size_t at = bytes.find("second!");
    ASSERT_NE(at, std::string::npos);
    disk->bytes[at - volume::kHeaderSize + 9] ^= 0x40;  // its data record's header
    volume::Status e;
    view = std::make_unique<voltool::HostView>(volume_test::mountDisk(disk, e), 0);
    ASSERT_EQ(e, Code::Corrupt);
    EXPECT_EQ(contents("/DOCS/A.TXT;2"), "(error)");
    EXPECT_EQ(contents("/DOCS/A.TXT;3"), "cut");
    EXPECT_EQ(contents("/DOCS/A.TXT"), "first") << "the newest whole version";
    for (auto [path, status] :
         {std::pair{"/DOCS/A.TXT;2", "damaged"}, {"/DOCS/A.TXT;3", "incomplete"}}) {
        voltool::ViewVersion v;
        const voltool::ViewEntry* entry = nullptr;
        ASSERT_EQ(view->version(path, v), 0) << path;
        ASSERT_EQ(view->entry(path, entry), 0) << path;
        EXPECT_EQ(view->status(v, *entry), status) << path;
        std::vector<volume::Volume::ImagePiece> pieces;
        // A storage of the tests has no descriptor to name its bytes in.
        EXPECT_EQ(view->locate(v, 0, 16, pieces),
                  std::string(status) == "damaged" ? -EIO : -ENOTSUP)
            << path;
    }
}

// Names are shown in the locale's characters (UTF-8 here), as list shows them, not as
// the code page's bytes; they are found by what is shown, and lead back to the volume's
// own names.
TEST(HostViewNames, AreShownAndFoundInTheLocalesCharacters) {
    auto disk = volume_test::blankDisk();
    volume::Status e;
    auto vol = volume_test::mountDisk(disk, e);
    ASSERT_EQ(vol->initialise("VIEW", 0, 0), Code::Ok);
    ASSERT_EQ(vol->makeDirectory({"\x8eRGER"}, 0, 0), Code::Ok);  // code page 437 for ÄRGER
    ASSERT_EQ(volume_test::writeVersion(*vol, {"\x8eRGER", "GR\x9aN.TXT"}, "green"), Code::Ok);
    ASSERT_EQ(vol->shareVersion({"\x8eRGER", "GR\x9aN.TXT"}, 0, {"PLAIN.TXT"}, std::nullopt),
              Code::Ok);
    voltool::HostView view(std::move(vol), 0);
    const voltool::ViewDirectory* d = nullptr;
    ASSERT_EQ(view.directory("/\xc3\x84RGER", d), 0);
    ASSERT_EQ(d->size(), 2u);
    EXPECT_EQ(d->at(0).name, "GR\xc3\x9cN.TXT");
    EXPECT_EQ(d->at(1).name, "GR\xc3\x9cN.TXT;1");
    voltool::ViewVersion v;
    ASSERT_EQ(view.version("/\xc3\x84RGER/GR\xc3\x9cN.TXT;1", v), 0);
    EXPECT_EQ(v.file, (volume::Path{"\x8eRGER", "GR\x9aN.TXT"}));
    std::vector<uint8_t> bytes(16);
    EXPECT_EQ(view.read(v, 0, bytes), 5);
    EXPECT_EQ(view.directory("/\x8eRGER", d), -ENOENT) << "the code page's bytes are not shown";
    ASSERT_EQ(view.version("/PLAIN.TXT", v), 0);
    EXPECT_EQ(view.source(v), "/\xc3\x84RGER/GR\xc3\x9cN.TXT;1");
}

// A name is found only as the listing spells it: NAME;N with N as the listing writes it.
TEST_F(HostViewTest, OnlyTheNamesListedAreFound) {
    for (const char* path : {"/DOCS/A.TXT;02", "/DOCS/A.TXT;", "/DOCS/A.TXT;2x", "/DOCS/A.TXT;0",
                             "/DOCS/A.TXT;65538", "/DOCS;1", "/B.TXT;2", "/DOCS/A.TXT;3;1"}) {
        const voltool::ViewEntry* e = nullptr;
        EXPECT_EQ(view->entry(path, e), -ENOENT) << path;
    }
}

// Listings past the limit go, the one used longest ago first, and come back from the
// index the same when asked again.
TEST_F(HostViewTest, ListingsPastTheLimitAreMadeAgainTheSame) {
    view->limitListings(4);  // room for one of the two at a time
    const auto root = names("/"), docs = names("/DOCS");
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(names("/"), root) << round;
        EXPECT_EQ(view->listedNames(), root.size()) << round << ": only the root's listing held";
        EXPECT_EQ(names("/DOCS"), docs) << round;
        EXPECT_EQ(view->listedNames(), docs.size()) << round << ": only /DOCS's listing held";
        EXPECT_EQ(contents("/DOCS/A.TXT;1"), "first") << round;
        EXPECT_EQ(contents("/B.TXT"), "first") << round;
    }
}

}  // namespace
