// Writes the harnesses' seed corpora: fuzz_seeds CORPUS-DIR SOURCE-DIR
// Images are made by the volume store itself (the scenario at every step); language
// files are the shipped ones and the built-in texts; the rest are inputs in each
// harness's own form that reach its main paths.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/sample_volume.h"
#include "fuzz/translation_run.h"
#include "tools/voltool/seal/seal.h"
#include "tools/voltool/seal/sha256.h"

namespace {

namespace fs = std::filesystem;

void writeSeeds(const fs::path& dir, const std::vector<std::string>& seeds) {
    fs::create_directories(dir);
    for (size_t i = 0; i < seeds.size(); ++i)
        std::ofstream(dir / ("seed-" + std::to_string(i)), std::ios::binary) << seeds[i];
}

std::string bytesOf(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The seal voltool seal prints for a clean image.
std::string sealOf(const std::vector<uint8_t>& image) {
    auto disk = std::make_shared<volume_test::Disk>();
    disk->bytes = image;
    volume_test::FaultStorage storage(disk);
    voltool::ChainDigest digest;
    (void)voltool::digestChain(storage, image.size(), digest);
    return voltool::formatSeal({digest.records, image.size(), digest.sha256});
}

// Seal harness inputs: a seal's text, a line end, what to change (the byte to flip, by
// what, where to cut, the file to erase), then the image. One volume's images after
// each step of the scenario, each sealed and held against itself and the last.
std::vector<std::string> sealSeeds() {
    std::vector<std::vector<uint8_t>> steps;
    auto disk = volume_test::blankDisk();
    volume::Status error;
    auto vol = volume_test::mountDisk(disk, error);
    steps.push_back(disk->bytes);
    for (const auto& step : volume_test::scenarioSteps()) {
        (void)step.run(*vol);
        steps.push_back(disk->bytes);
    }
    using namespace std::string_literals;
    std::vector<std::string> seeds;
    for (size_t k : {size_t{1}, size_t{3}, size_t{6}, steps.size() - 1}) {
        const std::string seal = sealOf(steps[k]);
        seeds.push_back(seal + "\n" + "\x10\x00\x01\x80\x00"s + bytesOf(steps.back()));
        seeds.push_back(seal + "\n" + "\x31\x01\x20\x40\x81"s + bytesOf(steps[k]));
    }
    std::string upper = sealOf(steps[2]);
    for (size_t i = upper.find("sha256=") + 7; i < upper.size(); ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
    seeds.push_back("  " + upper + " \t\n\x05\x00\xff\x00\x02" + bytesOf(steps[2]));
    seeds.push_back("SEAL v1 records=1 bytes=56 sha256=" + std::string(64, '0') + " x\n");
    seeds.push_back("SEAL v2 records=18446744073709551615 bytes=99999999999999999999 sha256=" +
                    std::string(63, 'f') + "\n\x00\x00\x00\x00\x00" + bytesOf(steps[4]));
    return seeds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds CORPUS-DIR SOURCE-DIR\n");
        return 2;
    }
    const fs::path corpus = argv[1];
    const fs::path source = argv[2];
    using namespace std::string_literals;

    std::vector<std::string> images;
    for (size_t steps = 0; steps <= fuzzing::scenarioLength(); ++steps)
        images.push_back(bytesOf(fuzzing::scenarioImage(steps)));
    writeSeeds(corpus / "image", images);
    writeSeeds(corpus / "dos_driver_replay", images);
    writeSeeds(corpus / "host_view", images);
    writeSeeds(corpus / "history", images);
    // Operations are read from the bytes; an image's bytes make a varied program.
    writeSeeds(
        corpus / "volume_ops",
        {images[3], images.back(), "\x00\x01\x02\x03\x04\x05\x06\x07"s, std::string(64, '\x41')});

    // Flag byte (bit 0: Ctrl-C is Ctrl-Break), then terminal input.
    writeSeeds(corpus / "keys", {"\x00yn\r\x1b"s, "\x01\x1b[A\x1b[B\x1b[C\x1b[D\x03"s,
                                 "\x00\x1bOP\x1b[15~\x1b[1;5C\x1b[H\x1b[F\x1b[3~"s,
                                 "\x00\xc3\xa9\xe2\x94\x80\x7f\x08\t\x1b[Z"s, "\x01\x1b\x1bx"s});

    // Use byte (0 file, 1 directory, 2 search; bit 7: E: current), then the text.
    writeSeeds(corpus / "dos_path",
               {"\x00"s + "C:\\DIR\\FILE.TXT[3]", "\x01..\\X\\.\\Y", "\x02"s + "E:\\*.*",
                "\x80" + std::string("longfilename.text"), "\x00"s + "A:B\\\\C"});

    // Where the drives stand (bits 0-1 E:, 2-3 C:, 4 current drive E:), then the text.
    writeSeeds(corpus / "paths",
               {"\x04"s + "C.\\..\\..", "\x01"s + "E:\\DIR\\..\\X.DAT", "\x01"s + "E:X.DAT",
                "\x00\\"s, "\x05"s, "\x10"s + "SUB\\..\\..\\X.DAT[2]",
                "\x00"s + std::string(130, 'A'), "\x00"s + "E:\\DIR\\\x82T\x82"});

    // How E:'s image stands (0 the sample volume, 1 no image file, 2 held by another
    // program until the program waits for its user, 3 held throughout), the words of the
    // command line, then after a zero byte the keys typed.
    const std::string sample = "\x00"s, missing = "\x01"s, heldUntilWaited = "\x02"s,
                      heldThroughout = "\x03"s;
    writeSeeds(
        corpus / "command_line",
        {sample + "VLIST E:\\ /NOCOUNT", sample + "vlist e:\\d\\a.txt /p\0 "s,
         sample + "PROMOTE E:\\D\\A.TXT[1] C:\\OUT.TXT",
         sample + "PROMOTE E:\\D\\A.TXT[*] E:\\NEW.TXT /NOSHR",
         sample + "ERADICATE E:\\D\\A.TXT /ALL\0y"s, sample + "\0v\r\r\x1b"s,
         sample + "\0p\r\x1b[B\r\r"s, sample + "VLIST C.\\..\\..\0 "s, sample + "/nls LANG.TXT",
         sample + "/NLS C:\\LANG.TXT VLIST", sample + "/nls NONE.TXT",
         missing + "OPINIT E: /V LABEL\0 "s, missing + "VLIST E:\\", missing + "\0o\r\r"s,
         heldUntilWaited + "\0v\r\r\x1b"s, heldUntilWaited + "ERADICATE E:\\D\\A.TXT\0yy"s,
         heldThroughout + "PROMOTE C:\\FILE.TXT E:\\F.TXT",
         heldThroughout + "ERADICATE E:\\D\\A.TXT\0y"s});

    // voltool's words, split at zero bytes.
    writeSeeds(corpus / "voltool_options", {"a.img\0--json\0\\X"s, "--label=ONE\0a.img\0-f"s,
                                            "-fl\0LABEL\0a.img"s, "a.img\0--\0--json\0-"s,
                                            "--wait\0"
                                            "3\0a.img\0--help"s,
                                            "-lX\0--jsn\0a"s});

    // One directory's host names, split at '/'.
    writeSeeds(corpus / "short_names",
               {"copyright/README.abs-guide/changelog.gz/changelog.Debian.gz"s,
                "LONGNA~1.TXT/longnames.txt/OK.TXT/ok.txt"s, ".bashrc/.../name./my file.txt"s,
                "gr\xc3\xbc\xc3\x9f"
                "e.text/bad\xffnames.x/a+b,c;d=e[f]g.h"s});

    // Names from outside, and volume paths as typed.
    writeSeeds(corpus / "shown_text",
               {"clear\x1b[2Jscreen"s, "\\GR\x81N.TXT[2]"s, "\\GR\xc3\xbcN.TXT"s,
                "\xc2\x9b"
                "1m\x7f"s,
                "E:\\a"s});

    // Labels in UTF-8.
    writeSeeds(corpus / "label_text", {"GR\xc3\x9cNE"s, "EURO\xe2\x82\xac"s, "\xc0\x81\xff"s,
                                       "caf\xc3\xa9 \xe2\x95\x90"s, "\xf0\x9f\x98\x80"s});

    // Trees for the ISO 9660 writer, drawn from the bytes (FuzzedDataProvider): bytes of a
    // fixed generator, from a few directories and files to dozens with shared versions.
    // Host trees for import, drawn the same way.
    uint32_t state = 1;
    auto drawn = [&state](std::initializer_list<size_t> lengths) {
        std::vector<std::string> out;
        for (size_t length : lengths) {
            std::string bytes;
            for (size_t i = 0; i < length; ++i) {
                state = state * 1103515245u + 12345u;
                bytes += static_cast<char>(state >> 24);
            }
            out.push_back(bytes);
        }
        return out;
    };
    writeSeeds(corpus / "iso9660_writer", drawn({16, 96, 400, 1500, 4000}));
    writeSeeds(corpus / "import_names", drawn({8, 40, 120, 300, 300, 600}));
    writeSeeds(corpus / "seal", sealSeeds());

    std::vector<std::string> machines = {
        "drive C = c\noptical E = e.img, 650M\ncurrent-drive = E\ncountry = de\n"
        "hour-form = 24\ndos-version = 3.30\nheap = 512K\nclock = 1985-03-07 14:05:30\n",
        "drive C = c\nvideo-mode = 7\nenhanced-bios = no\ntext-rows = 43\nmachine-id = FCh\n"
        "multitasker-buffer = yes\ndriver = other\nprogram-drive = Q\n",
        "drive C = c\ndrive D = none\noptical F = f.img\ncountry = 46\nclock = 2000-02-29 "
        "23:59:59\n"
        "enhanced-inactive = on\npicture = none\n# a comment\n\n",
    };
    writeSeeds(corpus / "machine_config", machines);

    std::vector<std::string> languages{translation_testing::LanguageLines().file()};
    for (const char* name : {"german.lng", "french.lng", "swedish.lng"}) {
        std::ifstream in(source / "lang" / name, std::ios::binary);
        languages.emplace_back(std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>());
    }
    writeSeeds(corpus / "language_file", languages);

    // Program files: the catalogue's blocks where a built program may hold them, in
    // another order, a translated text, a second copy of the blocks (the first counts),
    // a text holding a line end (not exported), and a file ending inside a block.
    using translation_testing::ProgramImage;
    const ProgramImage usual(fuzzing::kProgramSize, fuzzing::kMessagesAt, fuzzing::kResponseAt),
        packed(5400, 0, 5300), answersFirst(6000, 600, 0);
    std::string translated = usual.bytes;
    translated.replace(usual.messageSlots, 10, "\x81"s + "bersetzt" + '\0');
    std::string lineEnd = usual.bytes;
    lineEnd[usual.optionSlots + 2] = '\n';
    writeSeeds(corpus / "program_catalogue",
               {usual.bytes, packed.bytes, answersFirst.bytes, translated,
                usual.bytes + usual.bytes, lineEnd, usual.bytes.substr(0, 4000)});
    return 0;
}
