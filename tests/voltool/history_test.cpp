// voltool log, seal and verify: the history of a volume and the proof that what was
// sealed is still what is there.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/byte_fields.h"
#include "support/fault_shim.h"
#include "tests/voltool/voltool_fixture.h"
#include "tests/volume/fault_storage.h"
#include "tests/volume/volume_model.h"
#include "volume/dos_stamp.h"
#include "volume/record.h"

namespace {

using namespace voltool_test;

// Packs a stamp in 2026 with zero seconds and returns the time first, the date second. The store's
// calls below take the two halves in that order.
std::pair<uint16_t, uint16_t> at(int month, int day, int hour, int minute) {
    volume::DosStamp s = volume::packDosStamp({2026, month, day, hour, minute, 0});
    return {s.time, s.date};
}

// A volume with every kind of event, made through the store with fixed dates: init,
// mkdir, two versions of a file, a share, a version left incomplete, an erasure.
std::string scriptedVolume() {
    auto disk = std::make_shared<volume_test::Disk>();
    volume::Status e;
    auto vol = volume_test::mountDisk(disk, e, 1 << 20);
    auto write = [&](const volume::Path& path, const std::string& text, bool commit,
                     std::pair<uint16_t, uint16_t> stamp) {
        EXPECT_EQ(
            volume_test::writeVersion(*vol, path, text, 1 << 20, commit, stamp.first, stamp.second),
            volume::Code::Ok);
    };
    EXPECT_EQ(vol->initialise("AUDIT", at(3, 1, 9, 0).first, at(3, 1, 9, 0).second),
              volume::Code::Ok);
    EXPECT_EQ(vol->makeDirectory({"DOCS"}, at(3, 1, 9, 5).first, at(3, 1, 9, 5).second),
              volume::Code::Ok);
    write({"DOCS", "A.TXT"}, "first text", true, at(3, 2, 10, 0));
    write({"DOCS", "A.TXT"}, "second, longer text", true, at(3, 3, 11, 30));
    EXPECT_EQ(vol->shareVersion({"DOCS", "A.TXT"}, 1, {"COPY.TXT"}, at(3, 4, 12, 0)),
              volume::Code::Ok);
    write({"CUT.TXT"}, "cut off", false, at(3, 5, 13, 0));
    EXPECT_EQ(vol->eradicate({"DOCS", "A.TXT"}, false), volume::Code::Ok);
    return {disk->bytes.begin(), disk->bytes.end()};
}

class History : public Voltool {
  protected:
    // The scripted volume as an image file of the test.
    std::string scripted(const std::string& name = "history.img") {
        std::string path = image(name);
        spit(path, scriptedVolume());
        return path;
    }
    // Skips the test when this voltool has no digest (built without libcrypto).
    bool sealUnavailable(const std::string& img) {
        // Tries a real seal and looks for a usage exit that says unavailable. A seal that fails in
        // another way does not skip the test, which then goes on and fails.
        Outcome r = tool({"seal", img});
        return r.code == kUsage && r.err.find("unavailable") != std::string::npos;
    }
    // Returns the seal line without its newline, ready to be one argument of verify. A failed seal
    // is recorded here but does not stop the caller.
    std::string seal(const std::string& img) {
        Outcome r = tool({"seal", img});
        EXPECT_EQ(r.code, kOk) << r.err;
        EXPECT_EQ(r.out.back(), '\n');
        return r.out.substr(0, r.out.find('\n'));
    }
};

TEST_F(History, LogIsEveryEventInOrder) {
    std::string img = scripted();
    // Gaps in the sequence numbers are records without a line of their own: 5 and 8, for instance,
    // hold the data of the two versions of A.TXT. A data record is a 40-byte header and its
    // payload, so the 7 bytes of CUT.TXT, at 783, end at 830, where the erase record starts.
    const std::string
        volume = "     0          0  -          -         volume made, capacity 1048576 bytes\n",
        init = "     1         56  2026-03-01 09:00:00  initialised, label \"AUDIT\"\n",
        mkdir = "     2        106  2026-03-01 09:05:00  directory \\DOCS made\n",
        a1 = "     4        217  2026-03-02 10:00:00  \\DOCS\\A.TXT[1] started\n",
        a1done = "     6        327  2026-03-02 10:00:00  \\DOCS\\A.TXT[1] committed, 10 bytes\n",
        a2 = "     7        379  2026-03-03 11:30:00  \\DOCS\\A.TXT[2] started\n",
        a2done = "     9        498  2026-03-03 11:30:00  \\DOCS\\A.TXT[2] committed, 19 bytes\n",
        share =
            "    11        607  2026-03-04 12:00:00  \\COPY.TXT[1] shared from \\DOCS\\A.TXT[1]\n",
        cut = "    13        723  2026-03-05 13:00:00  \\CUT.TXT[1] started\n",
        cutLeft = "    14        783  -          -         \\CUT.TXT[1] left incomplete, 7 bytes\n",
        erase = "    15        830  -          -         erased \\DOCS\\A.TXT[2] (19 bytes)\n",
        wiped =
            "    16        878  -          -         zero fill finished for the erase record 15\n";
    // No path and the root must give the same lines, and \docs must match \DOCS. A share is listed
    // under its source as well as under its own path. The zero fill goes with the erase record it
    // finishes, so it appears under \DOCS but not under \COPY.TXT.
    struct Case {
        std::vector<std::string> within;
        std::string lines;
    } cases[] = {
        {.within = {},
         .lines = volume + init + mkdir + a1 + a1done + a2 + a2done + share + cut + cutLeft +
                  erase + wiped},
        {.within = {"\\"},
         .lines = volume + init + mkdir + a1 + a1done + a2 + a2done + share + cut + cutLeft +
                  erase + wiped},
        {.within = {"\\docs"}, .lines = mkdir + a1 + a1done + a2 + a2done + share + erase + wiped},
        {.within = {"\\DOCS\\A.TXT"}, .lines = a1 + a1done + a2 + a2done + share + erase + wiped},
        {.within = {"\\COPY.TXT"}, .lines = share},
        {.within = {"\\CUT.TXT"}, .lines = cut + cutLeft},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"log", img};
        args.insert(args.end(), c.within.begin(), c.within.end());
        Outcome r = tool(args);
        EXPECT_EQ(r.code, kOk) << r.err;
        EXPECT_EQ(r.out, c.lines) << (c.within.empty() ? "" : c.within[0]);
        EXPECT_EQ(r.err, "");
    }
    // A path unknown to the volume is refused rather than answered with an empty log, and a second
    // path is a usage error.
    Outcome none = tool({"log", img, "\\NONE.TXT"});
    EXPECT_EQ(none.code, kRefused);
    EXPECT_NE(none.err.find("\\NONE.TXT: nothing of that name"), std::string::npos) << none.err;
    EXPECT_EQ(tool({"log", img, "\\A", "\\B"}).code, kUsage);
}

TEST_F(History, JsonLogParsesAsOneObjectPerLine) {
    if (std::system("python3 -c 'import json' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3 with its json module is not on this machine";
    std::string img = scripted();
    Outcome log = tool({"log", img, "--json"});
    ASSERT_EQ(log.code, kOk) << log.err;
    // Parsing line by line makes the script fail if an object spans two lines or two share one.
    // The five common fields are printed in a fixed order and the rest with sorted keys, so the
    // order in which voltool writes them does not matter.
    std::string script =
        "import json, sys\n"
        "events = [json.loads(line) for line in open(sys.argv[1])]\n"
        "for e in events:\n"
        "    rest = {k: v for k, v in e.items() if k not in ('sequence', 'offset', 'date', "
        "'time', 'event')}\n"
        "    print(e['sequence'], e['offset'], e['date'], e['time'], e['event'], "
        "json.dumps(rest, sort_keys=True))\n";
    std::string events = host("events.json", log.out);
    Outcome parsed = shell("python3 -c " + quote(script) + " " + quote(events));
    ASSERT_EQ(parsed.code, kOk) << parsed.err;
    // None is Python's form of null: an event without a stamp still carries both fields, or the
    // lookup would raise an error. json.dumps escapes backslashes again, so \DOCS is printed with
    // two and takes four in the C++ literal.
    EXPECT_EQ(
        parsed.out,
        "0 0 None None volume {\"capacity\": 1048576}\n"
        "1 56 2026-03-01 09:00:00 init {\"label\": \"AUDIT\"}\n"
        "2 106 2026-03-01 09:05:00 directory {\"path\": \"\\\\DOCS\"}\n"
        "4 217 2026-03-02 10:00:00 started {\"path\": \"\\\\DOCS\\\\A.TXT\", \"version\": 1}\n"
        "6 327 2026-03-02 10:00:00 committed {\"path\": \"\\\\DOCS\\\\A.TXT\", \"size\": 10, "
        "\"version\": 1}\n"
        "7 379 2026-03-03 11:30:00 started {\"path\": \"\\\\DOCS\\\\A.TXT\", \"version\": 2}\n"
        "9 498 2026-03-03 11:30:00 committed {\"path\": \"\\\\DOCS\\\\A.TXT\", \"size\": 19, "
        "\"version\": 2}\n"
        "11 607 2026-03-04 12:00:00 shared {\"path\": \"\\\\COPY.TXT\", \"source\": "
        "\"\\\\DOCS\\\\A.TXT\", \"source_version\": 1, \"version\": 1}\n"
        "13 723 2026-03-05 13:00:00 started {\"path\": \"\\\\CUT.TXT\", \"version\": 1}\n"
        "14 783 None None incomplete {\"path\": \"\\\\CUT.TXT\", \"size\": 7, \"version\": 1}\n"
        "15 830 None None erased {\"versions\": [{\"path\": \"\\\\DOCS\\\\A.TXT\", \"size\": "
        "19, \"version\": 2}]}\n"
        "16 878 None None wiped {\"erase_sequence\": 15}\n");
}

// A torn tail is no part of the history; damage ends it, and then no version is said to
// be left incomplete, since its commit may lie beyond.
TEST_F(History, LogEndsAtDamage) {
    std::string img = scripted();
    written.clear();
    const std::string bytes = slurp(img);
    const std::string full = tool({"log", img}).out;
    size_t commitAt = recordsOf(bytes)[9].first;  // the commit of \DOCS\A.TXT[2]
    std::string damaged = bytes;
    // This byte lies in the 40-byte header of record 9, at offset 498, so the header checksum no
    // longer matches.
    damaged[commitAt + 8] ^= 1;
    // The torn tail costs no line and no exit code, just a note of offset 926, where the 17 whole
    // records end. The damaged image loses its lines from record 9 on, so the last one left is the
    // start of \DOCS\A.TXT[2], with no incomplete line after it.
    struct Case {
        const char* image;
        std::string bytes;
        int exit;
        std::string lines;
        const char* why;
    } cases[] = {
        {.image = "torn.img",
         .bytes = bytes + std::string("OVOL\x05", 5),
         .exit = kOk,
         .lines = full,
         .why = "torn tail: offset 926"},
        {.image = "damaged.img",
         .bytes = damaged,
         .exit = kCorrupt,
         .lines = full.substr(0, full.find("     9 ")),
         .why = "the image is damaged (voltool check tells more); the history ends at offset 498: "
                "record header checksum mismatch"},
        {.image = "text.img",
         .bytes = "not an image",
         .exit = kCorrupt,
         .lines = "",
         .why = "not a volume image: offset 0"},
    };
    for (const Case& c : cases) {
        Outcome r = tool({"log", host(c.image, c.bytes)});
        EXPECT_EQ(r.code, c.exit) << c.image << ": " << r.err;
        EXPECT_EQ(r.out, c.lines) << c.image;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << c.image << ": " << r.err;
    }
}

// A version left without a byte is said to be left incomplete right where it started.
TEST_F(History, AVersionLeftWithoutAByteIsSaidToBeLeftIncomplete) {
    std::string img = fresh();
    ASSERT_EQ(tool({"incomplete", img, host("h", "abc"), "\\E.TXT", "0"}).code, kOk);
    ASSERT_EQ(tool({"put", img, host("h", "abc"), "\\F.TXT"}).code, kOk);
    Outcome r = tool({"log", img});
    EXPECT_EQ(r.code, kOk) << r.err;
    const size_t left = r.out.find("\\E.TXT[1] left incomplete, 0 bytes\n");
    ASSERT_NE(left, std::string::npos) << r.out;
    EXPECT_LT(r.out.find("\\E.TXT[1] started\n"), left) << r.out;
    EXPECT_LT(left, r.out.find("\\F.TXT[1] started\n")) << r.out;
}

// A tear at the end of an unfinished append: a data record whose bytes never all reached
// the image, alone or followed by a header cut short. The history ends where the check
// and the mount say the tear begins, exits 0 as for any torn tail, and counts none of the
// torn bytes into the version they were written for.
TEST_F(History, LogEndsATornTailWhereTheCheckSaysItBegins) {
    auto disk = std::make_shared<volume_test::Disk>();
    const std::string scriptedBytes = scriptedVolume();
    disk->bytes.assign(scriptedBytes.begin(), scriptedBytes.end());
    volume::Status e;
    auto vol = volume_test::mountDisk(disk, e);
    ASSERT_EQ(volume_test::writeVersion(*vol, {"TAIL.TXT"}, "torn data", 1 << 20, false),
              volume::Code::Ok);
    vol.reset();
    std::string torn(disk->bytes.begin(), disk->bytes.end());
    const size_t dataAt = recordsOf(torn).back().first;
    torn.back() ^= 0x5a;
    const std::string full = tool({"log", scripted()}).out;
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"the torn data record last", torn},
        {"a header cut short after it", torn + std::string("OVOL\x05", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string img = host("torn.img", c.bytes);
        Outcome check = tool({"check", img});
        ASSERT_EQ(check.code, kTornTail) << check.err;
        ASSERT_NE(check.err.find("torn tail: offset " + std::to_string(dataAt)), std::string::npos)
            << check.err;
        Outcome r = tool({"log", img});
        EXPECT_EQ(r.code, kOk) << r.err;
        EXPECT_NE(r.err.find("torn tail: offset " + std::to_string(dataAt) + ": "),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out.find(full), 0u) << "the history before the tear is as it was";
        EXPECT_NE(r.out.find("\\TAIL.TXT[1] left incomplete, 0 bytes"), std::string::npos) << r.out;
        EXPECT_NE(tool({"list", img, "\\TAIL.TXT"}).out.find("\nI          0  "), std::string::npos)
            << "the mount shows the same bytes";
    }
}

std::string named(size_t sequence, size_t offset) {
    return "record " + std::to_string(sequence) + " at offset " + std::to_string(offset) + ": ";
}

TEST_F(History, SealHoldsAcrossAppendsAndIsTheDigestOfTheChain) {
    std::string img = scripted();
    if (sealUnavailable(img)) GTEST_SKIP() << "voltool was built without libcrypto";
    std::string line = seal(img);
    size_t size = slurp(img).size();
    // A result of 0 from find means that the line starts with this text. The scripted records run
    // from 0 to 16, hence 17, and fill 926 bytes.
    EXPECT_EQ(line.find("SEAL v1 records=17 bytes=" + std::to_string(size) + " sha256="), 0u)
        << line;
    // The digest is of the bytes themselves, as any SHA-256 tool computes it.
    Outcome sum = shell("sha256sum " + quote(img));
    // A SHA-256 digest is 64 hex digits. It ends the seal line but comes first in the output of
    // sha256sum, and the two agree because the seal covers this image to its last byte.
    EXPECT_EQ(line.substr(line.size() - 64), sum.out.substr(0, 64));

    // Both commands add records past the seal, and the zero fill touches just the data of
    // LATER.TXT, which lies there too, so the sealed bytes stay as they were.
    ASSERT_EQ(tool({"put", img, host("more", "appended later"), "\\LATER.TXT"}).code, kOk);
    ASSERT_EQ(tool({"erase", img, "\\LATER.TXT"}).code, kOk);
    Outcome r = tool({"verify", img, line});
    EXPECT_EQ(r.code, kOk) << r.err;
    EXPECT_NE(r.out.find("sealed records intact: 17 records"), std::string::npos) << r.out;
    // The seal as separate words, and with its digest in capitals, is the same seal.
    std::vector<std::string> words = {"verify", img};
    std::string upper = line;
    for (size_t i = upper.size() - 64; i < upper.size(); ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
    // Splits the seal at its spaces into five arguments. At the last word find gives npos, substr
    // stops at the end of the string, and `from` becomes npos, which ends the loop.
    for (size_t from = 0, to; from != std::string::npos;
         from = to == std::string::npos ? to : to + 1)
        words.push_back(upper.substr(from, (to = upper.find(' ', from)) - from));
    EXPECT_EQ(tool(words).code, kOk) << upper;

    // A malformed seal has to be a usage error, so that a mistyped one is not taken for damage to
    // the image. The count of -1 is tried because common number parsers accept the sign and wrap
    // it to a huge unsigned value.
    const std::string bad[] = {"",
                               "SEAL v2" + line.substr(7),
                               line.substr(0, line.size() - 1),
                               line + " extra",
                               "SEAL v1 records=x bytes=1 sha256=" + std::string(64, '0'),
                               "SEAL v1 records=-1 bytes=1 sha256=" + std::string(64, '0')};
    for (const std::string& b : bad) {
        Outcome r = tool({"verify", img, b});
        EXPECT_EQ(r.code, kUsage) << b;
        EXPECT_NE(r.err.find("not a seal"), std::string::npos) << r.err;
    }
}

// Any byte changed before the seal's end is named at its record; after it, nothing is.
TEST_F(History, FlippedByteIsNamedAtItsRecord) {
    std::string img = scripted();
    if (sealUnavailable(img)) GTEST_SKIP() << "voltool was built without libcrypto";
    std::string line = seal(img);
    ASSERT_EQ(tool({"put", img, host("more", "after the seal"), "\\LATER.TXT"}).code, kOk);
    written.clear();
    const std::string bytes = slurp(img);
    const size_t sealed = std::stoull(line.substr(line.find("bytes=") + 6));
    ASSERT_LT(sealed, bytes.size());
    size_t sequence = 0;
    for (auto [offset, type] : recordsOf(bytes)) {
        size_t length =
            common::loadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset + 16);
        // The magic, a checksummed header field, and the payload's first and last bytes.
        std::vector<size_t> flips = {offset, offset + 4, offset + 12, offset + 20, offset + 32};
        if (length) flips.insert(flips.end(), {offset + 40, offset + 40 + length - 1});
        for (size_t flip : flips) {
            SCOPED_TRACE("type " + std::to_string(type) + ", byte " + std::to_string(flip));
            std::string damaged = bytes;
            damaged[flip] = static_cast<char>(damaged[flip] ^ 0x10);
            std::string path = host("flipped.img", damaged);
            Outcome r = tool({"verify", path, line});
            if (offset >= sealed) {
                EXPECT_EQ(r.code, kOk) << r.err;
                continue;
            }
            EXPECT_EQ(r.code, kCorrupt) << r.err;
            EXPECT_NE(r.err.find("differs from the seal: " + named(sequence, offset)),
                      std::string::npos)
                << r.err;
        }
        ++sequence;
    }
    // An image of the seal's very size is not called shorter than the seal.
    std::string same = bytes.substr(0, sealed);
    const auto sealedRecords = recordsOf(same);
    const size_t lastAt = sealedRecords.back().first;
    same[lastAt] = static_cast<char>(same[lastAt] ^ 0x10);
    Outcome r = tool({"verify", host("same.img", same), line});
    EXPECT_EQ(r.code, kCorrupt) << r.err;
    EXPECT_NE(r.err.find("differs from the seal: " + named(sealedRecords.size() - 1, lastAt)),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("shorter"), std::string::npos) << r.err;
}

TEST_F(History, ShorterImageIsNamedAsShorterThanTheSeal) {
    std::string img = scripted();
    if (sealUnavailable(img)) GTEST_SKIP() << "voltool was built without libcrypto";
    std::string line = seal(img);
    written.clear();
    const std::string bytes = slurp(img);
    auto records = recordsOf(bytes);
    auto [last, type] = records.back();
    // The image has 926 bytes and its last record starts at 878. Keeping 925 leaves record 16 one
    // byte short, keeping 878 drops it whole, and 30 bytes do not even hold the 40-byte header of
    // record 0.
    struct Case {
        size_t keep;
        std::string says;
    } cases[] = {
        {.keep = bytes.size() - 1, .says = named(records.size() - 1, last)},
        {.keep = last, .says = named(records.size() - 1, last) + "missing"},
        {.keep = 30, .says = named(0, 0) + "incomplete record header"},
    };
    for (const Case& c : cases) {
        std::string path = host("short.img", bytes.substr(0, c.keep));
        Outcome r = tool({"verify", path, line});
        EXPECT_EQ(r.code, kCorrupt) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("(" + std::to_string(c.keep) + " bytes) is shorter than the seal (" +
                             std::to_string(bytes.size()) + " bytes)"),
                  std::string::npos)
            << r.err;
    }
}

// A seal whose words were changed: a digest that holds over another count of records is
// refused as altered, and a count that does not fit beside a digest that fails is named
// at the record the seal ends after.
TEST_F(History, AlteredSealIsRefused) {
    std::string img = scripted();
    if (sealUnavailable(img)) GTEST_SKIP() << "voltool was built without libcrypto";
    const std::string line = seal(img);
    const std::string digest = line.substr(line.size() - 64);
    const std::string bytes = slurp(img);
    const auto records = recordsOf(bytes);
    const size_t lastAt = records.back().first;
    const std::string firstRecords =
        shell("head -c " + std::to_string(lastAt) + " " + quote(img) + " | sha256sum")
            .out.substr(0, 64);
    auto sealOf = [](size_t records, size_t bytes, const std::string& digest) {
        return "SEAL v1 records=" + std::to_string(records) + " bytes=" + std::to_string(bytes) +
               " sha256=" + digest;
    };
    struct Case {
        std::string seal;
        std::string says;
    } cases[] = {
        {.seal = sealOf(16, bytes.size(), digest),
         .says = "the seal's bytes verify but they hold 17 records, not 16: the seal was altered"},
        {.seal = sealOf(17, lastAt, firstRecords),
         .says = "the seal's bytes verify but they hold 16 records, not 17: the seal was altered"},
        {.seal = sealOf(18, bytes.size(), std::string(64, '0')),
         .says = "differs from the seal: " + named(records.size() - 1, lastAt) +
                 "the seal ends after it, but the seal counts 18 records"},
    };
    for (const Case& c : cases) {
        Outcome r = tool({"verify", img, c.seal});
        EXPECT_EQ(r.code, kCorrupt) << c.seal << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.seal << ": " << r.err;
        EXPECT_EQ(r.out, "");
    }
    // With --json the altered seal's summary says so, and it alone.
    Outcome json = tool({"verify", img, cases[0].seal, "--json"});
    EXPECT_EQ(json.code, kCorrupt);
    EXPECT_EQ(json.out,
              "{\"kind\":\"summary\",\"result\":\"seal altered\",\"records\":16,\"bytes\":" +
                  std::to_string(bytes.size()) +
                  ",\"image_bytes\":" + std::to_string(bytes.size()) + ",\"erased_records\":0}\n");
}

// A read error while verifying, in the digest's pass or (of an image shorter than the
// seal, which the walk alone reads) in the walk's: said in the system's words, exit 5,
// nothing printed.
TEST_F(History, ReadErrorIsSaidInTheSystemsWords) {
    std::string img = scripted();
    if (sealUnavailable(img)) GTEST_SKIP() << "voltool was built without libcrypto";
    const std::string line = seal(img);
    written.clear();
    const std::string shorter = host("shorter.img", slurp(img).substr(0, 300));
    for (const std::string& path : {img, shorter}) {
        Outcome r = shell(testing_support::shimmedShell("HOST_FAULT_READ_EIO=200") +
                          toolCommand({"verify", path, line, "--json"}));
        EXPECT_EQ(r.code, kIo) << r.err;
        EXPECT_EQ(r.err.rfind("voltool: " + path + ": read error: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("Input/output error"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// On a terminal each pass that lasts over a second shows its progress line, and clears
// it when the pass ends: the verdict, on standard output or in a complaint, starts on a
// clean line and nothing is drawn over it. A slow read (the fault library waits at a
// byte) makes the pass last: the digest's of an intact image, the walk's of a shorter one.
TEST_F(History, VerifyClearsItsProgressLineBeforeTheVerdict) {
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "script (util-linux) is not installed";
    std::string img = scripted();
    if (sealUnavailable(img)) GTEST_SKIP() << "voltool was built without libcrypto";
    const std::string line = seal(img);
    const std::string shorter = host("shorter.img", slurp(img).substr(0, 300));
    struct Case {
        std::string image, pass, verdict;
    } cases[] = {
        {img, "verifying", img + ": sealed records intact"},
        {shorter, "placing the difference", "voltool: " + shorter + ": differs from the seal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pass);
        const std::string verify = testing_support::shimmedShell("HOST_FAULT_READ_SLOW=200") +
                                   toolCommand({"verify", c.image, line});
        const std::string out = shell("script -qec " + quote(verify) + " /dev/null").out;
        EXPECT_NE(out.find("\rvoltool: " + c.pass + ": "), std::string::npos) << out;
        const size_t at = out.find(c.verdict);
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_TRUE(out.substr(0, at).ends_with(" \r")) << "cleared just before: " << out;
        EXPECT_EQ(out.find('\r', at), out.size() - 2) << "nothing after its line end: " << out;
    }
}

// Zero fill rewrites sealed bytes by design: verify says which erasure did it, with its
// own exit code, unless something else changed too.
TEST_F(History, ErasureAfterTheSealHasItsOwnExitCode) {
    std::string img = scripted();
    if (sealUnavailable(img)) GTEST_SKIP() << "voltool was built without libcrypto";
    std::string line = seal(img);
    // The data of \DOCS\A.TXT[1] stays while \COPY.TXT shares it: nothing changes.
    ASSERT_EQ(tool({"erase", img, "\\DOCS\\A.TXT", "--all"}).code, kOk);
    EXPECT_EQ(tool({"verify", img, line}).code, kOk);
    // The copy is the last name that uses the data, so this erasure zero-fills bytes inside the
    // sealed part.
    ASSERT_EQ(tool({"erase", img, "\\COPY.TXT"}).code, kOk);
    const std::string bytes = slurp(img);
    // The newest erase record is the one wanted, since the image also holds the scripted one at
    // offset 830, from before the seal.
    size_t eraseAt = offsetsOf(bytes, volume::RecordType::Erase).back();
    size_t dataAt = offsetsOf(bytes, volume::RecordType::Data).front();
    Outcome r = tool({"verify", img, line});
    EXPECT_EQ(r.code, kErasedAfterSeal) << r.err;
    // The prefix from named() ends in a colon and a space, which are cut off here because this
    // message goes on with the bracketed path instead.
    EXPECT_NE(r.err.find(named(5, dataAt).substr(0, named(5, dataAt).size() - 2) +
                         " (data of \\DOCS\\A.TXT[1]) erased after the seal, by the erase record "
                         "at offset " +
                         std::to_string(eraseAt)),
              std::string::npos)
        << r.err;
    // Another change besides it is still damage, and named first.
    written.clear();
    std::string damaged = bytes;
    size_t liveData = offsetsOf(bytes, volume::RecordType::Data).back();  // of \CUT.TXT
    // The first payload byte, just behind the header, so the header still holds and the payload
    // checksum fails.
    damaged[liveData + volume::kHeaderSize] ^= 1;
    Outcome both = tool({"verify", host("both.img", damaged), line});
    EXPECT_EQ(both.code, kCorrupt) << both.err;
    EXPECT_NE(both.err.find("differs from the seal: " + named(14, liveData) +
                            "data payload checksum mismatch (data of \\CUT.TXT[1])"),
              std::string::npos)
        << both.err;
    EXPECT_NE(both.err.find("also record 5"), std::string::npos) << both.err;
}

// An erasure made right after the seal: its erase record lies exactly at the seal's end,
// and the sealed data it zero-filled is named as erased after the seal.
TEST_F(History, ErasureRightAfterTheSealIsAfterIt) {
    std::string img = scripted();
    if (sealUnavailable(img)) GTEST_SKIP() << "voltool was built without libcrypto";
    std::string line = seal(img);
    const size_t sealed = slurp(img).size();
    ASSERT_EQ(tool({"erase", img, "\\CUT.TXT"}).code, kOk);
    const std::string bytes = slurp(img);
    ASSERT_EQ(offsetsOf(bytes, volume::RecordType::Erase).back(), sealed);
    size_t dataAt = offsetsOf(bytes, volume::RecordType::Data).back();
    Outcome r = tool({"verify", img, line});
    EXPECT_EQ(r.code, kErasedAfterSeal) << r.err;
    EXPECT_NE(r.err.find(named(14, dataAt).substr(0, named(14, dataAt).size() - 2) +
                         " (data of \\CUT.TXT[1]) erased after the seal, by the erase record at "
                         "offset " +
                         std::to_string(sealed)),
              std::string::npos)
        << r.err;
}

// Sealed data that became zeros with no erasure to free it is damage, and said to be.
TEST_F(History, ZeroedDataWithoutAnErasureIsNamed) {
    std::string img = scripted();
    if (sealUnavailable(img)) GTEST_SKIP() << "voltool was built without libcrypto";
    std::string line = seal(img);
    written.clear();
    std::string bytes = slurp(img);
    size_t dataAt = offsetsOf(bytes, volume::RecordType::Data).back();  // of \CUT.TXT
    size_t length = common::loadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + dataAt + 16);
    bytes.replace(dataAt + volume::kHeaderSize, length, length, '\0');
    Outcome r = tool({"verify", host("zeroed.img", bytes), line});
    EXPECT_EQ(r.code, kCorrupt) << r.err;
    EXPECT_NE(r.err.find("differs from the seal: " + named(14, dataAt) +
                         "data payload checksum mismatch (data of \\CUT.TXT[1]): zero-filled, but "
                         "no erasure freed it"),
              std::string::npos)
        << r.err;
}

// `bytes` with the record at `at` given `payload` of the same length (so that the chain
// keeps its framing), its checksums made to match.
std::string rewritten(std::string bytes, size_t at, const std::vector<uint8_t>& payload) {
    volume::RecordHeader header;
    auto* raw = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_EQ(volume::decodeHeader(raw + at, std::nullopt, header), volume::HeaderFault::None);
    EXPECT_EQ(payload.size(), header.payloadLength);
    std::vector<uint8_t> forged = volume::frameRecord(header, payload);
    bytes.replace(at, forged.size(), reinterpret_cast<const char*>(forged.data()), forged.size());
    return bytes;
}

// The payload of the record at `at`, decoded.
template <typename Record>
Record payloadAt(const std::string& bytes, size_t at) {
    auto* raw = reinterpret_cast<const uint8_t*>(bytes.data());
    Record record;
    EXPECT_TRUE(
        volume::decode({raw + at + volume::kHeaderSize, common::loadU32(raw + at + 16)}, record));
    return record;
}

// A record rewritten with its checksums made to match passes every check but the digest.
TEST_F(History, RewriteWithMatchingChecksumsIsCaughtByTheDigest) {
    std::string img = scripted();
    if (sealUnavailable(img)) GTEST_SKIP() << "voltool was built without libcrypto";
    std::string line = seal(img);
    written.clear();
    std::string bytes = slurp(img);
    size_t initAt = offsetsOf(bytes, volume::RecordType::Init).front();
    auto init = payloadAt<volume::InitRecord>(bytes, initAt);
    init.label = "FORGE";  // as long as "AUDIT"
    bytes = rewritten(bytes, initAt, volume::encode(init));
    std::string path = host("forged.img", bytes);
    ASSERT_EQ(tool({"check", path}).code, kOk) << "every checksum holds";
    Outcome r = tool({"verify", path, line});
    EXPECT_EQ(r.code, kCorrupt) << r.err;
    EXPECT_NE(
        r.err.find("digest of the first " + std::to_string(bytes.size()) + " bytes does not match"),
        std::string::npos)
        << r.err;
}

// A sealed record rewritten, its checksums made to match, to name what does not exist is
// named at its record.
TEST_F(History, RewrittenRecordThatNamesNothingIsNamedAtIt) {
    std::string img = scripted();
    if (sealUnavailable(img)) GTEST_SKIP() << "voltool was built without libcrypto";
    std::string line = seal(img);
    written.clear();
    const std::string bytes = slurp(img);
    const auto records = recordsOf(bytes);
    size_t sequence = 0;
    while (records[sequence].second != static_cast<uint16_t>(volume::RecordType::Commit))
        ++sequence;
    const size_t commitAt = records[sequence].first;  // of \DOCS\A.TXT[1]
    auto commit = payloadAt<volume::CommitRecord>(bytes, commitAt);
    commit.version = 77;
    Outcome r = tool(
        {"verify", host("forged.img", rewritten(bytes, commitAt, volume::encode(commit))), line});
    EXPECT_EQ(r.code, kCorrupt) << r.err;
    EXPECT_NE(r.err.find("differs from the seal: " + named(sequence, commitAt) +
                         "commit record names version 77, which does not exist"),
              std::string::npos)
        << r.err;
}

TEST_F(History, OnlyAnIntactChainIsSealed) {
    std::string img = scripted();
    if (sealUnavailable(img)) GTEST_SKIP() << "voltool was built without libcrypto";
    written.clear();
    const std::string bytes = slurp(img);
    std::string middle = bytes;
    middle[offsetsOf(bytes, volume::RecordType::Directory).front() + 8] ^= 1;
    // Finishing this erasure later would rewrite data that a seal taken now had covered, so it has
    // an exit code of its own.
    std::string unfinished = withUnfinishedErasure(bytes, {"CUT.TXT"});
    struct Refused {
        const char* image;
        std::string bytes;
        int exit;
        const char* why;
    } refused[] = {
        {.image = "corrupt.img",
         .bytes = middle,
         .exit = kCorrupt,
         .why = "only an intact image is sealed"},
        {.image = "unfinished.img",
         .bytes = unfinished,
         .exit = kUnfinished,
         .why = "seal after that"},
        {.image = "text.img",
         .bytes = "not an image at all",
         .exit = kCorrupt,
         .why = "not a volume image"},
    };
    for (const Refused& c : refused) {
        Outcome r = tool({"seal", host(c.image, c.bytes)});
        EXPECT_EQ(r.code, c.exit) << c.image << ": " << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << c.image << ": " << r.err;
        // A refused image must leave stdout empty, so that a caller who stores the output does not
        // keep it as a seal.
        EXPECT_EQ(r.out, "") << c.image;
    }
    // A torn tail is no part of the chain: the seal ends before it and holds once the
    // next write cuts it.
    std::string torn = host("torn.img", bytes + std::string("OVOL\x01\x02", 6));
    written.push_back(torn);
    // The image has 926 + 6 bytes here, yet the seal must say 926 and stderr must mention the
    // tail.
    Outcome tornSeal = tool({"seal", torn});
    EXPECT_EQ(tornSeal.code, kOk) << tornSeal.err;
    EXPECT_NE(tornSeal.err.find("torn tail"), std::string::npos) << tornSeal.err;
    EXPECT_NE(tornSeal.out.find(" bytes=" + std::to_string(bytes.size()) + " "), std::string::npos)
        << tornSeal.out;
    ASSERT_EQ(tool({"put", torn, host("n", "next"), "\\NEXT.TXT"}).code, kOk);
    std::string sealLine = tornSeal.out.substr(0, tornSeal.out.find('\n'));
    EXPECT_EQ(tool({"verify", torn, sealLine}).code, kOk);
}

}  // namespace
