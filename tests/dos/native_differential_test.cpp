// The two builds check each other: one script of commands run by the native build (its
// emulated PC and driver) and by the DOS build (ORV7D40.COM in dosbox) on copies of one
// starting image, with the clock set to the same moment, prints the same text and
// leaves the same records, apart from the seconds of the clock words (dosbox's clock
// goes on running; the native machine's stands still). What the commands print on
// standard output is compared; the dialogs of the commands that ask are the screen's
// (the native build, its output not a terminal, echoes the keys there instead), and
// dosbox's country 1 writes dates with '-' where the native country us has '/'.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/byte_fields.h"
#include "dos/dosbox_session.h"
#include "support/host_files.h"
#include "volume/record.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readHostFile;
using testing_support::writeHostFile;

struct Step {
    const char* command;  // the arguments, as typed after UTIL7D40
    const char* key;      // what the command is answered with: "" none, else one key
};

// The keys as KEYS.COM words and as the native build's standard input.
struct Key {
    const char* word;
    const char* byte;
};
Key keyOf(const std::string& k) {
    if (k == "Y") return {"1559", "Y"};
    if (k == "N") return {"314E", "N"};
    return {"1C0D", "\r"};
}

const std::vector<Step> kScript = {
    {"VLIST E:\\", ""},
    {"VLIST E:\\ /NOCOUNT", ""},
    {"PROMOTE E:\\A.TXT[1] E:\\A.TXT", ""},
    {"PROMOTE E:\\A.TXT E:\\B.TXT /NOSHR", ""},
    {"PROMOTE E:\\A.TXT[*] E:\\SUB\\C.TXT", ""},
    {"PROMOTE E:\\BIG.BIN E:\\SUB\\BIG.BIN /NOSHR /DATE", ""},
    {"PROMOTE E:\\A.TXT[2] E:\\SUB /NOSHR", "Enter"},
    {"ERADICATE E:\\B.TXT", "Y"},
    {"ERADICATE E:\\SUB\\C.TXT /ALL", "Y"},
    {"ERADICATE E:\\A.TXT", "N"},
    {"VLIST E:\\SUB /NOCOUNT", ""},
    {"VLIST E:\\A.TXT /NOCOUNT", ""},
    {"VLIST E:\\NOSUCH\\", ""},
    {"VLIST E:\\SUB\\*.TXT", ""},
    {"OPINIT E: /V OTHER", "Enter"},
    {"VLIST E:\\", ""},
};

struct Record {
    volume::RecordHeader header;
    std::string payload;
};

// The image's records, every one whole (the script leaves no torn tail).
std::vector<Record> recordsOf(const std::string& image) {
    std::vector<Record> out;
    size_t at = 0;
    while (at + volume::kHeaderSize <= image.size()) {
        Record r;
        if (volume::decodeHeader(reinterpret_cast<const uint8_t*>(image.data() + at), std::nullopt,
                                 r.header) != volume::HeaderFault::None)
            break;
        r.payload = image.substr(at + volume::kHeaderSize, r.header.payloadLength);
        at += volume::kHeaderSize + r.header.payloadLength;
        out.push_back(r);
    }
    EXPECT_EQ(at, image.size()) << "the image does not end with a whole record";
    return out;
}

// The payload with its DOS time and date words cleared.
std::string withoutClock(const Record& r) {
    std::string p = r.payload;
    auto clear = [&p](size_t at) {
        if (p.size() >= at + 4) p.replace(at, 4, 4, '\0');
    };
    switch (static_cast<volume::RecordType>(r.header.type)) {
        case volume::RecordType::Init:
            clear(0);
            break;
        case volume::RecordType::Directory:
        case volume::RecordType::Commit:
            clear(8);
            break;
        case volume::RecordType::Version:
            clear(10);
            break;
        default:
            break;
    }
    return p;
}

class NativeAndDos : public testing::Test {
  protected:
    void SetUp() override {
        if (std::string why = dos_test::skipReason("ORV7D40.COM"); !why.empty())
            GTEST_SKIP() << why;
        work_ = dos_test::freshWork("differential");
        for (const char* file : {"UTIL7D40.EXE", "ORV7D40.COM", "KEYS.COM", "SETCLOCK.COM"})
            fs::copy_file(dos_test::kDosDirectory / file, work_ / "c" / file);
        fs::create_directories(work_ / "native");
    }
    void TearDown() override {
        if (!work_.empty()) fs::remove_all(work_);
    }
    void voltool(std::vector<std::string> words) {
        words.insert(words.begin(), testing_support::kBuiltVoltool);
        auto r = testing_support::runCommandIn(work_, words);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    void put(const std::string& bytes, const std::string& path) {
        writeHostFile(work_ / "put.tmp", bytes);
        voltool({"put", "start.img", "put.tmp", path});
    }
    fs::path work_;
};

TEST_F(NativeAndDos, OneScriptPrintsTheSameAndLeavesTheSameRecords) {
    voltool({"create", "start.img", "--capacity", "4M", "--label", "ARCHIVE01"});
    put("first\r\n", "\\A.TXT");
    put("second\r\n", "\\A.TXT");
    put("third and last\r\n", "\\A.TXT");
    std::string big;
    for (int i = 0; i < 150000; ++i) big += static_cast<char>((i * 13 + i / 97) & 0xFF);
    put(big, "\\BIG.BIN");
    voltool({"mkdir", "start.img", "\\SUB"});
    put("a note\r\n", "\\SUB\\NOTE.TXT");
    fs::copy_file(work_ / "start.img", work_ / "c" / "OPTICAL.IMG");
    fs::copy_file(work_ / "start.img", work_ / "native.img");

    // The DOS build: one batch file, every command's output appended.
    std::string lines = "SETCLOCK\r\nKEYS";
    for (const Step& s : kScript)
        if (*s.key) lines += std::string(" ") + keyOf(s.key).word;
    lines += "\r\nORV7D40 C:\\OPTICAL.IMG >DRIVER.TXT\r\n";
    for (const Step& s : kScript)
        lines += std::string("UTIL7D40 ") + s.command + (*s.key ? " >NUL" : " >>OUT.TXT") + "\r\n";
    const auto dosbox = dos_test::runBatch(work_, lines, 60);
    ASSERT_EQ(dosbox.code, 0) << dosbox.err;
    std::string dosOutput = readHostFile(work_ / "c" / "OUT.TXT");
    std::string lf;
    for (size_t i = 0; i < dosOutput.size(); ++i)
        if (!(dosOutput[i] == '\r' && i + 1 < dosOutput.size() && dosOutput[i + 1] == '\n'))
            lf += dosOutput[i];
    lf =
        std::regex_replace(lf, std::regex("( [ 1]?[0-9])-([0-9][0-9])-([0-9][0-9]) "), "$1/$2/$3 ");

    // The native build: the same commands, the machine's clock at the same moment.
    std::string nativeOutput;
    for (const Step& s : kScript) {
        std::string words;
        std::istringstream split(s.command);
        for (std::string w; split >> w;) words += " " + testing_support::shellQuoted(w);
        std::string command = "cd " + testing_support::shellQuoted(work_.string()) +
                              " && printf %s " +
                              testing_support::shellQuoted(*s.key ? keyOf(s.key).byte : "") +
                              " | env UTIL_DRIVE_C=native UTIL_OPTICAL_E=native.img "
                              "'UTIL_CLOCK=1987-03-05 14:30:00' UTIL_OUTPUT_CHARSET=cp437 " +
                              testing_support::shellQuoted(testing_support::kBuiltProgram) + words +
                              (*s.key ? " >/dev/null" : " >>native.out") + " 2>>native.err";
        ASSERT_EQ(std::system(command.c_str()), 0) << s.command;
    }
    nativeOutput = readHostFile(work_ / "native.out");
    EXPECT_EQ(lf, nativeOutput);
    // The copy made with /DATE carries the clock both builds were set to.
    EXPECT_NE(nativeOutput.find("BIG      BIN   150000   3/05/87   2:30p"), std::string::npos)
        << nativeOutput;

    const std::vector<Record> dos = recordsOf(readHostFile(work_ / "c" / "OPTICAL.IMG"));
    const std::vector<Record> native = recordsOf(readHostFile(work_ / "native.img"));
    ASSERT_EQ(dos.size(), native.size());
    ASSERT_GT(dos.size(), recordsOf(readHostFile(work_ / "start.img")).size() + 10);
    for (size_t i = 0; i < dos.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i) + " of type " +
                     std::to_string(native[i].header.type));
        EXPECT_EQ(dos[i].header.type, native[i].header.type);
        EXPECT_EQ(dos[i].header.sequence, native[i].header.sequence);
        EXPECT_EQ(dos[i].header.owner, native[i].header.owner);
        EXPECT_EQ(dos[i].header.volumeTag, native[i].header.volumeTag);
        EXPECT_EQ(dos[i].header.payloadLength, native[i].header.payloadLength);
        EXPECT_EQ(withoutClock(dos[i]), withoutClock(native[i]));
    }
    auto check = testing_support::runCommandIn(
        work_, {testing_support::kBuiltVoltool, "check", (work_ / "c" / "OPTICAL.IMG").string()});
    EXPECT_EQ(check.code, 0) << check.out << check.err;
}

}  // namespace
