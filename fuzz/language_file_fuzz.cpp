// Language files through the /nls switch, on a small program file that holds the
// catalogue's blocks. Whatever the file: every marker is still first found where its
// block is, a run that ends in a refusal before writing leaves the program file as it
// was, and a translation leaves every slot's text ended within the slot.
#include <string>

#include "fuzz/fuzz_check.h"
#include "messages/translation_fixture.h"

namespace {

using translation_testing::ProgramImage;

constexpr size_t kProgramSize = 7000, kMessagesAt = 300, kResponseAt = 6000;

class LanguageRun : public translation_testing::TranslationTest {
  public:
    void TestBody() override {}
    using TranslationTest::dir;
    using TranslationTest::program;
    using TranslationTest::SetUp;
    using TranslationTest::translate;
};

void checkMarker(const std::string& file, const char* marker, size_t length, size_t at,
                 const std::string& out) {
    FUZZ_CHECK(file.find(std::string(marker, length)) == at,
               "a marker moved from " + std::to_string(at) + "; the run said: " + out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static LanguageRun run;
    static bool ready = (run.SetUp(), true);
    (void)ready;
    const ProgramImage image(kProgramSize, kMessagesAt, kResponseAt);
    translation_testing::writeHostFile(run.program(), image.bytes);
    auto outcome = run.translate(std::string(reinterpret_cast<const char*>(data), size));
    const std::string file = translation_testing::readHostFile(run.program());

    FUZZ_CHECK(file.size() == image.bytes.size(), "the program file changed size");
    checkMarker(file, messageMarker(), kMessageMarkerLength, kMessagesAt, outcome.out);
    checkMarker(file, optionMarker(), kOptionMarkerLength, image.optionSlots - 23, outcome.out);
    checkMarker(file, responseMarker(), kResponseMarkerReach, kResponseAt, outcome.out);
    FUZZ_CHECK(outcome.code == 0 || outcome.code == 255,
               "ended with " + std::to_string(outcome.code));
    if (outcome.code != 0) {
        if (outcome.out.find("partly translated") == std::string::npos)
            FUZZ_CHECK(file == image.bytes, "refused, yet written: " + outcome.out);
        return 0;
    }
    for (int k = 0; k < kMessageCount; ++k)
        FUZZ_CHECK(image.messageSlot(file, k).find('\0') != std::string::npos,
                   "message slot " + std::to_string(k) + " has no end");
    for (int k = 0; k < kOptionCount; ++k)
        FUZZ_CHECK(image.optionSlot(file, k).find('\0') != std::string::npos,
                   "option slot " + std::to_string(k) + " has no end");
    return 0;
}
