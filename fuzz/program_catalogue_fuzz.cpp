// Program files through langtool's reading of their catalogue (langtool export): each
// text it reads is one the switch can hold, ended within its slot. Where the blocks lie
// apart, as in every built program, and langtool check passes the language file it
// exports, the /nls switch translates the program with that file, which leaves the
// program's size and every text as they were: exported texts translate back to
// themselves. (Blocks that overlap are the switch's to refuse: writing one block
// overwrites another's marker.)
#include <algorithm>
#include <array>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/translation_run.h"
#include "tools/langtool/commands.h"
#include "tools/langtool/exit_codes.h"
#include "tools/langtool/program_catalogue.h"

namespace {

// The texts of a catalogue, each ended within its slot.
void checkTexts(const langtool::ProgramCatalogue& catalogue, const std::string& what) {
    for (const std::string& message : catalogue.messages)
        FUZZ_CHECK(message.size() < kMessageSlotSize && message.find('\0') == std::string::npos,
                   what + ": a message of " + std::to_string(message.size()) + " bytes");
    for (const std::string& option : catalogue.options)
        FUZZ_CHECK(option.size() < kOptionSlotSize && option.find('\0') == std::string::npos,
                   what + ": an option name of " + std::to_string(option.size()) + " bytes");
    FUZZ_CHECK(catalogue.letters.size() == kResponseLetterCount, what + ": the answer letters");
}

// Whether the three blocks, each from the first byte of its marker to its last slot, lie
// apart in `bytes` (which holds them all).
bool blocksApart(const std::string& bytes) {
    struct Block {
        const char* marker;
        size_t length, bytes;
    };
    const Block blocks[] = {
        {messageMarker(), kMessageMarkerLength, 24 + size_t{kMessageCount} * kMessageSlotSize},
        {optionMarker(), kOptionMarkerLength, 23 + size_t{kOptionCount} * kOptionSlotSize},
        {responseMarker(), kResponseMarkerReach, kResponseMarkerLength + kResponseLetterCount},
    };
    std::array<std::pair<size_t, size_t>, 3> spans;
    for (size_t b = 0; b < 3; ++b) {
        size_t at = bytes.find(std::string(blocks[b].marker, blocks[b].length));
        spans[b] = {at, at + blocks[b].bytes};
    }
    std::sort(spans.begin(), spans.end());
    return spans[0].second <= spans[1].first && spans[1].second <= spans[2].first;
}

bool operator==(const langtool::ProgramCatalogue& a, const langtool::ProgramCatalogue& b) {
    return a.messages == b.messages && a.options == b.options && a.letters == b.letters;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzing::TranslationRun run;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<langtool::ProgramCatalogue> read = langtool::readCatalogue(bytes, error);
    if (!read) {
        FUZZ_CHECK(!error.empty(), "no catalogue, and no word of why");
        return 0;
    }
    checkTexts(*read, "read");

    translation_testing::writeHostFile(run.program(), bytes);
    std::string exported, checked;
    const int exportedCode = fuzzing::quietly(
        [] { return langtool::exportCommand(run.program().string(), "-"); }, exported);
    if (exportedCode != langtool::kOk) return 0;  // a text holds a line end: not exported
    translation_testing::writeHostFile(run.languageFile(), exported);
    const int checkedCode = fuzzing::quietly(
        [] { return langtool::checkCommand(run.languageFile().string()); }, checked);
    if (checkedCode != langtool::kOk || !blocksApart(bytes)) return 0;

    auto outcome = run.translateAsWritten(run.machine());
    FUZZ_CHECK(outcome.code == 0, "the check passed the exported file, yet the switch said: " +
                                      outcome.out + "\nthe check said: " + checked);
    const std::string translated = translation_testing::readHostFile(run.program());
    FUZZ_CHECK(translated.size() == bytes.size(), "the program file changed size");
    const std::optional<langtool::ProgramCatalogue> again =
        langtool::readCatalogue(translated, error);
    FUZZ_CHECK(again.has_value(), "after the translation: " + error);
    FUZZ_CHECK(*again == *read,
               "a text exported and translated back changed; the switch said: " + outcome.out);
    return 0;
}
