// Language files through the /nls switch, on a small program file that holds the
// catalogue's blocks, and through the translators' tool's check. Whatever the file:
// every marker is still first found where its block is, a run that ends in a refusal
// before writing leaves the program file as it was, a translation leaves every slot's
// text ended within the slot, and a file the check passes is translated, each slot
// getting its line's text.
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/translation_run.h"
#include "messages/language_file.h"
#include "tools/langtool/commands.h"
#include "tools/langtool/exit_codes.h"
#include "tools/langtool/language_lines.h"

namespace {

using fuzzing::kMessagesAt;
using fuzzing::kProgramSize;
using fuzzing::kResponseAt;
using translation_testing::ProgramImage;

void checkMarker(const std::string& file, const char* marker, size_t length, size_t at,
                 const std::string& out) {
    FUZZ_CHECK(file.find(std::string(marker, length)) == at,
               "a marker moved from " + std::to_string(at) + "; the run said: " + out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzing::TranslationRun run;
    static const ProgramImage image(kProgramSize, kMessagesAt, kResponseAt);
    const std::string language(reinterpret_cast<const char*>(data), size);
    // The program file holds the image again before each input: written anew only when
    // the last run changed it (it was read back after every run).
    static bool programAsImage = false;
    if (!programAsImage) translation_testing::writeHostFile(run.program(), image.bytes);
    translation_testing::writeHostFile(run.languageFile(), language);
    std::string report;
    const int checked = fuzzing::quietly(
        [] { return langtool::checkCommand(run.languageFile().string()); }, report);
    auto outcome = run.translateAsWritten(run.machine());
    const std::string file = translation_testing::readHostFile(run.program());
    programAsImage = file == image.bytes;

    FUZZ_CHECK(file.size() == image.bytes.size(), "the program file changed size");
    checkMarker(file, messageMarker(), kMessageMarkerLength, kMessagesAt, outcome.out);
    checkMarker(file, optionMarker(), kOptionMarkerLength, image.optionSlots - 23, outcome.out);
    checkMarker(file, responseMarker(), kResponseMarkerReach, kResponseAt, outcome.out);
    FUZZ_CHECK(outcome.code == 0 || outcome.code == 255,
               "ended with " + std::to_string(outcome.code));
    if (outcome.code != 0) {
        if (outcome.out.find("partly translated") == std::string::npos)
            FUZZ_CHECK(file == image.bytes, "refused, yet written: " + outcome.out);
        FUZZ_CHECK(checked != langtool::kOk,
                   "the check passed a file the switch refuses: " + outcome.out);
        return 0;
    }
    for (int k = 0; k < kMessageCount; ++k)
        FUZZ_CHECK(image.messageSlot(file, k).find('\0') != std::string::npos,
                   "message slot " + std::to_string(k) + " has no end");
    for (int k = 0; k < kOptionCount; ++k)
        FUZZ_CHECK(image.optionSlot(file, k).find('\0') != std::string::npos,
                   "option slot " + std::to_string(k) + " has no end");
    if (checked != langtool::kOk) return 0;
    // Passed by the check: nothing is cut, so each slot holds its line up to the line end.
    const std::vector<langtool::ReadLine> lines = langtool::readLines(language);
    auto expected = [&lines](int line) {
        std::string text = lines[static_cast<size_t>(line - 1)].text;
        text.resize(text.size() - 2);  // CR LF
        return text.substr(0, text.find('\0'));
    };
    for (int k = 0; k < kMessageCount; ++k)
        FUZZ_CHECK(translation_testing::textOf(image.messageSlot(file, k)) ==
                       expected(kFirstMessageLine + k),
                   "message " + std::to_string(k) + " is not its line");
    for (int k = 0; k < kOptionCount; ++k)
        FUZZ_CHECK(translation_testing::textOf(image.optionSlot(file, k)) ==
                       expected(kFirstOptionLine + k),
                   "option name " + std::to_string(k) + " is not its line");
    return 0;
}
