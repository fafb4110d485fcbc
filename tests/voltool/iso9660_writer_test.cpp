// The ISO 9660 writer's byte layouts against example values, and its handling of
// versions, names and shared data, read back from an image made in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "tools/iso9660/identifiers.h"
#include "tools/iso9660/joliet.h"
#include "tools/iso9660/records.h"
#include "tools/iso9660/writer.h"

namespace {

using namespace iso9660;
using Bytes = std::vector<uint8_t>;

// Checks the writer from single records up to whole images, with the expected bytes and names
// written out in the tests. The encoders are compared with literal byte lists first. The image
// tests then send a hand-made tree through writeTree, which plans it, writes it into memory and
// fills each piece of data with a letter taken from its index. They start from the descriptors at
// sectors 16 and 17, take the root's extent and length from there, and let readDirectory walk the
// records. A plan must succeed before anything can be written, and its size must equal the bytes
// produced.
Bytes bytesOf(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

// The bytes promote to int, so the top one is cast first: a value of 0x80 or more shifted by 24
// would otherwise reach the sign bit. Reading byte by byte lets p have any alignment.
uint32_t le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
// A number recorded in both byte orders holds the little-endian half first, so callers pass the
// field's start plus four, such as pvd + 84 for the field at 80.
uint32_t be32(const uint8_t* p) {
    return p[3] | p[2] << 8 | p[1] << 16 | static_cast<uint32_t>(p[0]) << 24;
}

TEST(Iso9660Identifiers, DCharacterFormsAreUniqueInTheirDirectory) {
    struct Case {
        std::vector<NameToIdentify> names;
        std::vector<std::string> recorded;
    } cases[] = {
        {.names = {{"README.TXT", true}, {"NOEXT", true}, {"DOCS", false}},
         .recorded = {"README.TXT", "NOEXT.", "DOCS"}},
        {.names =
             {{"A$B~1.DAT", true}, {"IN-DIR.TXT", true}, {"DIR.X", false}, {"\xE9T\xE9", true}},
         .recorded = {"A_B_1.DAT", "IN_DIR.TXT", "DIR_X", "_T_."}},
        // A name already of d-characters keeps its form, even when listed after one that
        // maps to it.
        {.names = {{"A$B.TXT", true}, {"A~B.TXT", true}, {"A_B.TXT", true}},
         .recorded = {"A_B1.TXT", "A_B2.TXT", "A_B.TXT"}},
        // A directory and a file that readers would show alike; a full stem is cut.
        {.names = {{"A_B", false}, {"A$B", true}, {"ABCDEFG_", true}, {"ABCDEFG$", true}},
         .recorded = {"A_B", "A_B1.", "ABCDEFG_.", "ABCDEFG1."}},
    };
    for (const Case& c : cases) {
        std::vector<Identifier> ids = identify(c.names);
        // Fatal, because the loop indexes c.recorded by positions in ids and would run past its
        // end if there were more of them.
        ASSERT_EQ(ids.size(), c.recorded.size());
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(ids[i].recorded(), c.recorded[i]) << c.names[i].name;
    }
}

TEST(Iso9660Records, FieldsInBothByteOrders) {
    RecordFields f;
    f.extent = 0x12345678;
    f.length = 0x00010203;
    // The year counts from 1900, so 123 is 2023. The last byte is the offset from GMT in quarter
    // hours: -8 is two hours behind, recorded as 0xF8.
    f.date = {123, 6, 15, 10, 20, 30, static_cast<uint8_t>(-8)};
    f.identifier = "A.TXT;1";
    Bytes r = directoryRecord(f);
    // 33 fixed bytes and 7 of identifier make 40, which is even, so nothing is padded. The extent,
    // the length and the 16-bit volume number 1 each stand little-endian, then big-endian.
    Bytes expected =
        bytesOf({40,   0,    0x78, 0x56, 0x34, 0x12, 0x12, 0x34, 0x56, 0x78, 0x03, 0x02, 0x01, 0x00,
                 0x00, 0x01, 0x02, 0x03, 123,  6,    15,   10,   20,   30,   0xF8, 0,    0,    0,
                 1,    0,    0,    1,    7,    'A',  '.',  'T',  'X',  'T',  ';',  '1'});
    EXPECT_EQ(r, expected);

    // An even identifier is padded so that System Use starts at an even offset, and the
    // record's length is even.
    f.identifier = "AB.C;1";
    f.directory = true;
    f.systemUse = {'X', 'Y', 5, 1, 0};
    r = directoryRecord(f);
    // 33 fixed bytes, 6 of identifier, 1 of padding and 5 of System Use make 45; one more byte
    // makes the length even.
    ASSERT_EQ(r.size(), 33u + 6 + 1 + 5 + 1);
    EXPECT_EQ(r[0], r.size());
    EXPECT_EQ(r[25], 2) << "directory flag";
    EXPECT_EQ(r[39], 0) << "padding after the identifier";
    EXPECT_EQ(Bytes(r.begin() + 40, r.begin() + 45), f.systemUse);

    // The length of the identifier, a zero, the extent, the parent's 16-bit number, then the
    // identifier padded to an even length. The last argument chooses the byte order: false for
    // little-endian, true for big-endian.
    EXPECT_EQ(pathTableRecord("DIR", 0x20, 1, false),
              bytesOf({3, 0, 0x20, 0, 0, 0, 1, 0, 'D', 'I', 'R', 0}));
    EXPECT_EQ(pathTableRecord("DIR", 0x20, 1, true),
              bytesOf({3, 0, 0, 0, 0, 0x20, 0, 1, 'D', 'I', 'R', 0}));
    // Minutes become quarter hours: 120 / 15 is 8, and -300 / 15 is -20, kept as a signed byte.
    EXPECT_EQ(recordingDate(2023, 6, 15, 10, 20, 30, 120),
              (RecordingDate{123, 6, 15, 10, 20, 30, 8}));
    EXPECT_EQ(recordingDate(2023, 6, 15, 10, 20, 30, -300)[6], static_cast<uint8_t>(-20));
}

TEST(Iso9660Records, RockRidgeEntries) {
    std::string name = "A$B.TXT";
    Bytes su = rockRidgeEntries(false, 1, {80, 1, 2, 3, 4, 6, 0}, &name);
    // PX takes 36 bytes, TF 26 and NM 5 plus the name, in that order, so NM starts at 36 + 26 =
    // 62.
    ASSERT_EQ(su.size(), 36u + 26 + 5 + name.size());
    EXPECT_EQ(Bytes(su.begin(), su.begin() + 4), bytesOf({'P', 'X', 36, 1}));
    // Octal: a regular file that everyone may read and nobody may write, in both byte orders.
    EXPECT_EQ(le32(&su[4]), 0100444u);
    EXPECT_EQ(be32(&su[8]), 0100444u);
    // The flags 0x0E have three bits set, so three stamps of 7 bytes follow the 5 bytes of header:
    // 5 + 21 = 26.
    EXPECT_EQ(Bytes(su.begin() + 36, su.begin() + 41), bytesOf({'T', 'F', 26, 1, 0x0E}));
    // The length 5 is given because the literal ends in a NUL that would otherwise be dropped.
    // 0x0c is 12, the header's 5 and the name's 7.
    EXPECT_EQ(std::string(su.begin() + 62, su.end()), std::string("NM\x0c\x01\x00", 5) + name);
    Bytes root = rootEntries(19, 237);
    EXPECT_EQ(Bytes(root.begin(), root.begin() + 7), bytesOf({'S', 'P', 7, 1, 0xBE, 0xEF, 0}));
    // CE follows the 7 bytes of SP. Its three numbers, in both byte orders, start at 11, 19 and
    // 27: the block, the offset in it and the length.
    EXPECT_EQ(Bytes(root.begin() + 7, root.begin() + 11), bytesOf({'C', 'E', 28, 1}));
    EXPECT_EQ(le32(&root[11]), 19u);
    EXPECT_EQ(le32(&root[27]), 237u);
    Bytes er = extensionReference();
    EXPECT_EQ(er[2], er.size());
    EXPECT_EQ(std::string(er.begin() + 8, er.begin() + 18), "RRIP_1991A");
}

// Accepts whatever it is given, so a write to it that fails has failed in the writer or in the
// source of the data.
class MemoryOutput : public Output {
  public:
    bool write(std::span<const uint8_t> b) override {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return true;
    }
    Bytes bytes;
};

struct Written {
    Bytes image;
    std::map<uint32_t, int> asked;  // how often each piece of data was asked for
};

// Data i is filled with the letter 'a' + i, so a byte of a sector tells whose it is: 'b' is data
// 1. The checks are EXPECTs because a fatal one cannot be used in a function that returns a value;
// when the plan fails the image comes back empty.
Written writeTree(const ImageTree& tree) {
    std::string why;
    auto writer = ImageWriter::plan(tree, why);
    EXPECT_TRUE(writer) << why;
    Written w;
    if (!writer) return w;
    MemoryOutput out;
    bool ok = writer->write(
        out,
        [&](uint32_t i, Output& o) {
            // The count is created at its first use, so data never asked for has no key at all,
            // which the test of empty files looks for.
            ++w.asked[i];
            Bytes data(tree.dataSizes[i], static_cast<uint8_t>('a' + i));
            return o.write(data);
        },
        why);
    EXPECT_TRUE(ok) << why;
    EXPECT_EQ(out.bytes.size(), writer->size());
    w.image = std::move(out.bytes);
    return w;
}

struct Record {
    std::string identifier, rockRidgeName;
    uint32_t extent, length;
};

// The records of the directory at `extent`, after "." and "..".
std::vector<Record> readDirectory(const Bytes& image, uint32_t extent, uint32_t length) {
    std::vector<Record> out;
    // Positions are bytes in the whole image. The extent is widened before the multiplication so
    // that it cannot wrap at 32 bits.
    for (size_t at = size_t{extent} * 2048, end = at + length, seen = 0; at < end;) {
        uint8_t size = image[at];
        // No record crosses a sector, so a zero length marks the unused end of one and the walk
        // goes on at the next. From byte 2000 of sector 30 it moves to the start of sector 31.
        if (size == 0) {
            at = (at / 2048 + 1) * 2048;
            continue;
        }
        const uint8_t* r = &image[at];
        if (seen++ >= 2) {
            Record rec{std::string(r + 33, r + 33 + r[32]), "", le32(r + 2), le32(r + 10)};
            // System Use begins after the identifier and, when that has an even length, a byte of
            // padding: 33 + 6 + 1 = 40 for six characters. An entry's third byte is its length and
            // must not be zero, or the walk would stay in place. Stopping when fewer than 4 bytes
            // are left passes over the record's own padding.
            for (size_t su = 33 + r[32] + (r[32] % 2 == 0); su + 4 <= size; su += r[su + 2])
                if (r[su] == 'N' && r[su + 1] == 'M')
                    rec.rockRidgeName.assign(r + su + 5, r + su + r[su + 2]);
            out.push_back(rec);
        }
        at += size;
    }
    return out;
}

// UCS-2 big-endian text of ASCII characters as plain text ('?' for any other).
std::string fromUcs2(const std::string& ucs2) {
    std::string out;
    // 00 41 gives 'A' and 25 50 gives '?'. The cast matters where char is signed: 0xDC would be
    // negative there and pass as less than 0x80.
    for (size_t i = 0; i + 1 < ucs2.size(); i += 2)
        out += ucs2[i] == 0 && static_cast<unsigned char>(ucs2[i + 1]) < 0x80 ? ucs2[i + 1] : '?';
    return out;
}

TEST(Iso9660Writer, DescriptorsVersionsAndSharedData) {
    ImageTree tree;
    tree.volumeId = "ARCHIVE 1";
    tree.created = {126, 12, 16, 19, 0, 0, 0};
    // Directories refer to one another by index in tree.directories. The first is the root, with
    // an empty name, and {1} makes DIR.X its child.
    tree.directories.push_back({"", tree.created, {1}, {}});
    tree.directories.push_back({"DIR.X", tree.created, {}, {}});
    RecordingDate d = {123, 6, 15, 10, 20, 30, 0};
    // 5000 bytes take 3 sectors, 4 bytes take 1 and the empty data none, which is the 3 + 1 in the
    // image's size at the end.
    tree.dataSizes = {5000, 4, 0};
    // Q1.TXT;1 and COPY.TXT;1 share data 1.
    tree.directories[0].files.push_back({"Q1.TXT", {{3, d, 0}, {1, d, 1}}});
    // A version is its number, its date and the index of its data; naming index 1 again is what
    // makes the data shared.
    tree.directories[0].files.push_back({"COPY.TXT", {{1, d, 1}}});
    tree.directories[0].files.push_back({"A$B.TXT", {{2, d, 2}}});
    Written w = writeTree(tree);
    const Bytes& img = w.image;
    ASSERT_GE(img.size(), 20u * 2048);
    EXPECT_EQ(w.asked[0], 1);
    EXPECT_EQ(w.asked[1], 1) << "shared data is written once";
    EXPECT_EQ(w.asked.count(2), 0u) << "an empty file has no data to write";

    const uint8_t* pvd = &img[16 * 2048];
    EXPECT_EQ(pvd[0], 1);
    EXPECT_EQ(std::string(pvd + 1, pvd + 6), "CD001");
    EXPECT_EQ(std::string(pvd + 40, pvd + 72), "ARCHIVE 1" + std::string(23, ' '));
    EXPECT_EQ(le32(pvd + 80) * 2048ull, img.size());
    EXPECT_EQ(be32(pvd + 84) * 2048ull, img.size());
    EXPECT_EQ(le32(pvd + 128), 0x00080800u) << "2048 in both byte orders";
    // 33 fixed bytes and the root's identifier of one byte.
    EXPECT_EQ(pvd[156], 34) << "root directory record";
    EXPECT_EQ(std::string(pvd + 813, pvd + 829), "2026121619000000");
    EXPECT_EQ(img[18 * 2048], 255) << "set terminator";
    uint32_t lTable = le32(pvd + 140), mTable = be32(pvd + 148), tableSize = le32(pvd + 132);
    // A path table record is 8 bytes and the identifier, padded to an even length: 8 + 1 + 1 for
    // the root, 8 + 5 + 1 for DIR_X. The second record thus starts at 10, with its extent at 12
    // and its name at 18.
    EXPECT_EQ(tableSize, 10u + 14u) << "root and DIR_X";
    EXPECT_EQ(std::string(&img[lTable * 2048 + 18], &img[lTable * 2048 + 23]), "DIR_X");
    EXPECT_EQ(be32(&img[mTable * 2048 + 12]), le32(&img[lTable * 2048 + 12]));

    // The root's record lies at 156 in the descriptor, so its extent is at 156 + 2 and its length
    // at 156 + 10.
    std::vector<Record> root = readDirectory(img, le32(pvd + 158), le32(pvd + 166));
    ASSERT_EQ(root.size(), 5u);
    std::vector<std::string> ids, names;
    for (const Record& r : root) {
        ids.push_back(r.identifier);
        names.push_back(r.rockRidgeName);
    }
    // Versions of one name go from the highest number down, so version 3 of Q1.TXT comes before
    // version 1.
    EXPECT_EQ(ids, (std::vector<std::string>{"A_B.TXT;2", "COPY.TXT;1", "DIR_X", "Q1.TXT;3",
                                             "Q1.TXT;1"}));
    // The newest version has the plain name and an older one carries its number, so no two Rock
    // Ridge names here are alike.
    EXPECT_EQ(names,
              (std::vector<std::string>{"A$B.TXT", "COPY.TXT", "DIR.X", "Q1.TXT", "Q1.TXT;1"}));
    EXPECT_EQ(root[1].extent, root[4].extent) << "one extent for the shared version";
    EXPECT_EQ(root[1].length, 4u);
    EXPECT_NE(root[3].extent, root[4].extent);
    // The last of the 5000 bytes, in the third sector: the data runs on without a gap from its
    // extent.
    EXPECT_EQ(img[root[3].extent * 2048ull + 4999], 'a');
    EXPECT_EQ(img[root[4].extent * 2048ull], 'b');
    EXPECT_EQ(root[0].length, 0u);

    // The Joliet tree: the same directories and data, the names in UCS-2, each version
    // under a name of its own for readers that keep one file of a name.
    const uint8_t* svd = &img[17 * 2048];
    EXPECT_EQ(svd[0], 2) << "supplementary";
    EXPECT_EQ(std::string(svd + 88, svd + 91), "%/E") << "UCS-2 level 3";
    EXPECT_EQ(fromUcs2(std::string(svd + 40, svd + 58)), "ARCHIVE 1");
    EXPECT_EQ(le32(svd + 80), le32(pvd + 80));
    uint32_t jTable = le32(svd + 140);
    // DIR.X is five characters of two bytes, 8 + 10 = 18, already even.
    EXPECT_EQ(le32(svd + 132), 10u + 18u) << "root and DIR.X in UCS-2";
    EXPECT_EQ(fromUcs2(std::string(&img[jTable * 2048 + 18], &img[jTable * 2048 + 28])), "DIR.X");
    std::vector<Record> joliet = readDirectory(img, le32(svd + 158), le32(svd + 166));
    ASSERT_EQ(joliet.size(), 5u);
    std::vector<std::string> jolietIds;
    for (const Record& r : joliet) jolietIds.push_back(fromUcs2(r.identifier));
    // The number after the semicolon is 1 even for version 3; the older version is told apart by
    // the [1] in its name.
    EXPECT_EQ(jolietIds, (std::vector<std::string>{"A$B.TXT;1", "COPY.TXT;1", "DIR.X", "Q1.TXT;1",
                                                   "Q1[1].TXT;1"}));
    EXPECT_EQ(joliet[3].extent, root[3].extent) << "the newest's data";
    EXPECT_EQ(joliet[4].extent, root[4].extent) << "version 1's, shared with COPY.TXT";
    EXPECT_EQ(joliet[1].extent, root[1].extent);
    EXPECT_EQ(joliet[4].length, 4u);
    EXPECT_NE(le32(svd + 158), le32(pvd + 158)) << "a root of its own";
    // The image: 16 system sectors, 3 descriptors, 2 path tables and 2 of the Joliet tree,
    // the Rock Ridge reference, 2 directories and 2 of the Joliet tree, then 3 + 1
    // sectors of data.
    EXPECT_EQ(img.size(), (16u + 3 + 2 + 2 + 1 + 2 + 2 + 4) * 2048);
}

// Records go by name, then extension, as if padded with spaces, in the Joliet tree as
// in the primary one: a name alone before the same name with an extension, and both
// before a longer name that a character below the dot makes (a plain comparison of the
// identifiers puts "A-B.TXT" and "A.TXT" before "A").
TEST(Iso9660Joliet, RecordsInTheStandardsOrder) {
    ImageTree tree;
    tree.directories.push_back({"", {}, {1}, {}});
    tree.directories.push_back({"A.B", {}, {}, {}});
    tree.dataSizes = {1};
    // A.\xCD is A.\u2550 (a box character): after A.X, whose code is lower in both bytes.
    for (const char* name : {"A-B.TXT", "A.TXT", "AB", "A", "A!", "A.\xCD", "A.X"})
        tree.directories[0].files.push_back({name, {{1, {}, 0}}});
    Written w = writeTree(tree);
    const uint8_t* svd = &w.image[17 * 2048];
    std::vector<std::string> ids;
    for (const Record& r : readDirectory(w.image, le32(svd + 158), le32(svd + 166)))
        ids.push_back(fromUcs2(r.identifier));
    // In the directory A.B the dot counts as a character of the name. Its code 2Eh puts it after
    // A-B (2Dh) and before AB (42h), not among the files named A.
    EXPECT_EQ(ids, (std::vector<std::string>{"A;1", "A.TXT;1", "A.X;1", "A.?;1", "A!;1",
                                             "A-B.TXT;1", "A.B", "AB;1"}));
}

TEST(Iso9660Joliet, NamesOfEachVersion) {
    struct Case {
        std::string name;
        uint16_t version;
        bool newest;
        std::string shown;
    } cases[] = {
        {"BUDGET.TXT", 3, true, "BUDGET.TXT"},
        {"BUDGET.TXT", 2, false, "BUDGET[2].TXT"},
        {"NOEXT", 12, false, "NOEXT[12]"},
        {"A.B", 32767, false, "A[32767].B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fromUcs2(jolietName(c.name, c.version, c.newest)), c.shown) << c.shown;
    // The expected text starts with a NUL, so its length of 8 bytes has to be given.
    EXPECT_EQ(jolietName("GR\x9aN", 1, true), std::string("\0G\0R\0\xdc\0N", 8))
        << "code page 437's \x9a is U+00DC";
}

TEST(Iso9660Writer, LargeDirectorySpansSectorsWithoutSplittingARecord) {
    ImageTree tree;
    tree.directories.push_back({"", {}, {}, {}});
    tree.dataSizes = {1};
    // The numbers run from 100 to 159, three digits throughout, so the order of the names is the
    // order of the numbers. Two versions of each give 120 records.
    for (int i = 0; i < 60; ++i)
        tree.directories[0].files.push_back(
            {"FILE" + std::to_string(100 + i) + ".TXT", {{2, {}, 0}, {1, {}, 0}}});
    Written w = writeTree(tree);
    const uint8_t* pvd = &w.image[16 * 2048];
    uint32_t extent = le32(pvd + 158), length = le32(pvd + 166);
    EXPECT_GT(length, 2048u * 4);
    EXPECT_EQ(length % 2048, 0u);
    std::vector<Record> records = readDirectory(w.image, extent, length);
    ASSERT_EQ(records.size(), 120u);
    EXPECT_EQ(records.front().identifier, "FILE100.TXT;2");
    EXPECT_EQ(records.back().identifier, "FILE159.TXT;1");
    // Each record lies within one sector: walking sector by sector finds them all.
    size_t found = 0;
    // The inner loop ends at a zero length or at the sector's end and starts afresh at the next
    // sector, so a record lying across two would fail the bound or upset the count.
    for (uint32_t sector = 0; sector < length / 2048; ++sector)
        for (size_t at = 0; at < 2048 && w.image[(extent + sector) * 2048ull + at] != 0;) {
            size_t size = w.image[(extent + sector) * 2048ull + at];
            EXPECT_LE(at + size, 2048u);
            at += size;
            ++found;
        }
    EXPECT_EQ(found, 122u) << "with . and ..";
}

TEST(Iso9660Writer, RefusesWhatTheFormatCannotHold) {
    ImageTree tree;
    std::string why;
    EXPECT_FALSE(ImageWriter::plan(tree, why));
    EXPECT_NE(why.find("root"), std::string::npos);

    tree.directories.push_back({"", {}, {}, {}});
    // With the root this makes 65,537 directories, while a path table record has 16 bits for the
    // number of a parent.
    for (uint32_t i = 1; i <= 0x10000; ++i) {
        tree.directories[0].subdirectories.push_back(i);
        tree.directories.push_back({"D" + std::to_string(i), {}, {}, {}});
    }
    EXPECT_FALSE(ImageWriter::plan(tree, why));
    EXPECT_NE(why.find("path table"), std::string::npos) << why;
}

TEST(Iso9660Writer, DataOfTheWrongSizeStopsTheImage) {
    ImageTree tree;
    tree.directories.push_back({"", {}, {}, {{"A.TXT", {{1, {}, 0}}}}});
    tree.dataSizes = {10};
    std::string why;
    auto writer = ImageWriter::plan(tree, why);
    ASSERT_TRUE(writer);
    MemoryOutput out;
    Bytes shortData(9, 'x');
    // The plan knew just the promised size of 10. The output accepts the 9 bytes, so it is the
    // writer that has to count what the source gave and compare.
    EXPECT_FALSE(writer->write(
        out, [&](uint32_t, Output& o) { return o.write(shortData); }, why));
    EXPECT_NE(why.find("9 bytes, not 10"), std::string::npos) << why;
    EXPECT_FALSE(writer->write(
        out, [](uint32_t, Output&) { return false; }, why));
}

}  // namespace
