// voltool's command lines, words split at zero bytes, read by a table with flags, a
// letter and a value. Whatever the words: an accepted line has its operands within the
// bounds and takes no word with a dash for one unless after "--"; --help answers only
// when it stands before "--"; a refusal says why.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "tools/voltool/command_line.h"

namespace {

constexpr voltool::OptionSpec kOptions[] = {
    {"json", 0, nullptr, "flag"},
    {"foreground", 'f', nullptr, "flag"},
    {"label", 'l', "LABEL", "value"},
    voltool::kWaitOption,
};
const voltool::CommandLineSpec kSpec{kOptions, 1, 3};

std::string shown(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += "[" + w + "]";
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    voltool::Invocation line;
    std::string why;
    voltool::Parsed parsed = voltool::parseCommandLine(kSpec, words, line, why);
    bool helpBeforeEnd = false;
    size_t ending = words.size();
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "--") {
            ending = i;
            break;
        }
        if (words[i] == "--help" || words[i] == "-h") helpBeforeEnd = true;
    }
    FUZZ_CHECK((parsed == voltool::Parsed::Help) == helpBeforeEnd, shown(words));
    if (parsed == voltool::Parsed::Wrong) FUZZ_CHECK(!why.empty(), shown(words));
    if (parsed != voltool::Parsed::Run) return 0;
    FUZZ_CHECK(line.operands.size() >= 1 && line.operands.size() <= 3, shown(words));
    // The operands are words of the line, in order; one with a dash needs a "--".
    size_t next = 0;
    for (const std::string& operand : line.operands) {
        while (next < words.size() && words[next] != operand) ++next;
        FUZZ_CHECK(next < words.size(), "an operand that is no word: " + shown(words));
        if (operand.size() > 1 && operand[0] == '-')
            FUZZ_CHECK(ending < words.size(), "a dashed operand without --: " + shown(words));
        ++next;
    }
    return 0;
}
