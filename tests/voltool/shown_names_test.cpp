// Names from outside, as voltool shows them: a host directory's entries and an image's
// names never reach the terminal with a control character in them, and the volume's code
// page 437 is shown, and typed back, in the locale's characters.
#include <algorithm>
#include <filesystem>

#include "tests/voltool/voltool_fixture.h"
#include "volume/format.h"
#include "volume/record.h"

namespace voltool_test {
namespace {

namespace fs = std::filesystem;

class ShownNames : public Voltool {
  protected:
    // Under a UTF-8 locale, as most users are.
    Outcome utf8(const std::vector<std::string>& args) {
        return shell("LC_ALL=C.UTF-8 " + toolCommand(args));
    }
};

bool holdsControl(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') || c == 0x7f;
    });
}

TEST_F(ShownNames, AHostNameWithControlsIsShownEscaped) {
    fs::create_directories(dir.path() / "tree");
    host("tree/clear\x1b[2Jscreen", "x");
    std::string img = fresh();
    Outcome r = utf8({"import", img, (dir.path() / "tree").string(), "\\IN"});
    EXPECT_EQ(r.code, kRefused) << r.err;
    EXPECT_FALSE(holdsControl(r.err)) << r.err;
    EXPECT_NE(r.err.find("clear\\x1B[2Jscreen: the name does not fit DOS 8.3"), std::string::npos)
        << r.err;
    // Given an alias, its host name in the mapping is escaped too.
    Outcome aliased =
        utf8({"import", img, (dir.path() / "tree").string(), "\\IN", "--short-names"});
    EXPECT_EQ(aliased.code, kOk) << aliased.err;
    EXPECT_FALSE(holdsControl(aliased.out)) << aliased.out;
    EXPECT_NE(aliased.out.find("clear\\x1B[2Jscreen\t\\IN\\"), std::string::npos) << aliased.out;
}

// A host name is taken in the locale's characters, as a typed volume path is: each held
// in code page 437 (so that it is found by the name shown and typed), a character the
// code page lacks making the name one that does not fit; bytes that are no text of the
// locale are the code page's own.
TEST_F(ShownNames, AHostNameComesInInTheLocalesCharacters) {
    const fs::path tree = dir.path() / "tree";
    fs::create_directories(tree);
    host("tree/CAF\xc3\x89.TXT", "e acute");  // CAFÉ.TXT
    host("tree/r\xc3\xa9sum\xc3\xa9.doc", "resume");
    host("tree/bad\xff.txt", "a byte of the code page");
    std::string img = fresh();
    Outcome r = utf8({"import", img, tree.string(), "\\IN"});
    ASSERT_EQ(r.code, kOk) << r.err;
    struct Case {
        const char* typed;  // in UTF-8
        const char* bytes;
    } cases[] = {
        {"\\IN\\CAF\xc3\x89.TXT", "e acute"},
        {"\\IN\\R\xc3\xa9SUM\xc3\xa9.DOC", "resume"},
        {"\\IN\\BAD\xc2\xa0.TXT", "a byte of the code page"},  // 0xFF is a no-break space
    };
    for (const Case& c : cases) {
        Outcome got = utf8({"get", img, c.typed, "-"});
        EXPECT_EQ(got.code, kOk) << c.typed << ": " << got.err;
        EXPECT_EQ(got.out, c.bytes) << c.typed;
    }
    // A character code page 437 lacks does not fit; with aliases asked for, it gets one.
    const fs::path other = dir.path() / "other";
    fs::create_directories(other);
    host("other/\xe4\xb8\xad.txt", "a character the code page lacks");
    Outcome refused = utf8({"import", img, other.string(), "\\ZH"});
    EXPECT_EQ(refused.code, kRefused) << refused.err;
    EXPECT_NE(refused.err.find("\xe4\xb8\xad.txt: the name does not fit DOS 8.3"),
              std::string::npos)
        << refused.err;
    Outcome aliased = utf8({"import", img, other.string(), "\\ZH", "--short-names"});
    EXPECT_EQ(aliased.code, kOk) << aliased.err;
    EXPECT_NE(aliased.out.find("\t\\ZH\\_~1.TXT\n"), std::string::npos) << aliased.out;
}

// A character of the locale is shown as it is, a C1 control or a byte that is no
// character escaped; the plain C locale's ASCII is taken as the UTF-8 it is part of.
TEST_F(ShownNames, EachByteIsShownAsItIsOnlyWhereItIsAPrintableCharacter) {
    const fs::path tree = dir.path() / "tree";
    fs::create_directories(tree);
    struct Case {
        std::string host, shown;
    } cases[] = {
        {"toolongcaf\xc3\xa9", "toolongcaf\xc3\xa9"},
        {"toolongnb\xc2\xa0sp", "toolongnb\xc2\xa0sp"},  // the first after the C1 controls
        {"toolongc1\xc2\x85x", "toolongc1\\xC2\\x85x"},
        {"toolong\x80x", "toolong\\x80x"},  // the first byte past ASCII, alone
        {"toolong\xffx", "toolong\\xFFx"},
    };
    for (const Case& c : cases) host("tree/" + c.host, "x");
    std::string img = fresh();
    for (const char* locale : {"C", "C.UTF-8"}) {
        Outcome r = shell(std::string("LC_ALL=") + locale + " " +
                          toolCommand({"import", img, tree.string(), "\\IN"}));
        EXPECT_EQ(r.code, kRefused) << locale << ": " << r.err;
        for (const Case& c : cases)
            EXPECT_NE(r.err.find("tree/" + c.shown + ": the name does not fit DOS 8.3"),
                      std::string::npos)
                << locale << ": " << c.shown << " in\n"
                << r.err;
    }
}

TEST_F(ShownNames, TheCodePageIsShownAndTypedInTheLocalesCharacters) {
    std::string img = fresh();
    // Given as the code page's own bytes (no UTF-8), as scripts may give them: 81h is ü.
    Outcome put = utf8({"put", img, host("g", "green"), "\\GR\x81N.TXT"});
    ASSERT_EQ(put.code, kOk) << put.err;
    EXPECT_EQ(put.out, "\\GR\xc3\xbcN.TXT[1]\n");
    // Given in the locale's characters, as shown: held as the code page's byte.
    Outcome again = utf8({"put", img, host("h", "GREEN"), "\\GR\xc3\xbcN.TXT"});
    EXPECT_EQ(again.out, "\\GR\xc3\xbcN.TXT[2]\n") << again.err;
    EXPECT_EQ(slurp(img).find("GR\xc3\xbcN"), std::string::npos);
    Outcome list = utf8({"list", img});
    EXPECT_NE(list.out.find("\\GR\xc3\xbcN.TXT[2]"), std::string::npos) << list.out;
    EXPECT_EQ(utf8({"get", img, "\\GR\xc3\xbcN.TXT[1]", "-"}).out, "green");
    Outcome log = utf8({"log", img});
    EXPECT_NE(log.out.find("\\GR\xc3\xbcN.TXT[1] committed"), std::string::npos) << log.out;
    // A character the code page lacks names no file.
    Outcome euro = utf8({"put", img, host("e", "e"), "\\EURO\xe2\x82\xac.TXT"});
    EXPECT_EQ(euro.code, kUsage);
    EXPECT_NE(euro.err.find("code page 437 has no"), std::string::npos) << euro.err;
}

// A hostile image's history may name what no volume takes, a control character too: log
// and check show it escaped.
TEST_F(ShownNames, AnImagesNameWithControlsIsShownEscaped) {
    std::string img = fresh();
    ASSERT_EQ(tool({"put", img, host("a", "a"), "\\AB.TXT"}).code, kOk);
    written.clear();
    std::string bytes = slurp(img);
    size_t file = 0;
    for (auto [at, type] : recordsOf(bytes))
        if (type == static_cast<uint16_t>(volume::RecordType::File)) file = at;
    ASSERT_GT(file, 0u);
    // B becomes ESC, the record framed again so that its checksums hold.
    auto* record = reinterpret_cast<uint8_t*>(bytes.data() + file);
    volume::RecordHeader header;
    ASSERT_EQ(volume::decodeHeader(record, std::nullopt, header), volume::HeaderFault::None);
    std::span<uint8_t> payload(record + volume::kHeaderSize, header.payloadLength);
    auto name = std::find(payload.begin(), payload.end(), 'B');
    ASSERT_NE(name, payload.end());
    *name = 0x1b;
    volume::encodeHeader(header, payload, record);
    spit(img, bytes);
    // The check finds the name no volume takes; the log shows the record as it is.
    for (auto [command, code] : {std::pair{"log", kOk}, {"check", kCorrupt}}) {
        Outcome r = utf8({command, img});
        EXPECT_EQ(r.code, code) << command << ": " << r.err;
        EXPECT_FALSE(holdsControl(r.out + r.err)) << command << ": " << r.out << r.err;
        EXPECT_NE((r.out + r.err).find("\\A\\x1B.TXT[1]"), std::string::npos)
            << command << ": " << r.out << r.err;
    }
}

}  // namespace
}  // namespace voltool_test
