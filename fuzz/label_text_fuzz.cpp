// Labels given in the locale's characters (UTF-8), brought into code page 437. Whatever
// the bytes: a text taken comes back as the same UTF-8 from its codes; a text refused
// is refused at its first bad character, everything before it taken.
#include <cstdint>
#include <string>

#include "common/cp437.h"
#include "fuzz/fuzz_check.h"
#include "tools/voltool/locale_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    common::Cp437Text converted = common::utf8ToCp437(text);
    if (converted.ok) {
        std::string back;
        for (unsigned char c : converted.text) common::appendUtf8(back, common::cp437ToUnicode(c));
        FUZZ_CHECK(back == text, "taken, but not the same text back: " + text);
    } else {
        FUZZ_CHECK(converted.at < text.size(), "refused past the end: " + text);
        FUZZ_CHECK(common::utf8ToCp437(text.substr(0, converted.at)).ok,
                   "refused, but not at the first bad character: " + text);
    }
    std::string cp437, why;
    bool taken = voltool::localeToCp437(text, cp437, why);
    FUZZ_CHECK(taken || !why.empty(), "refused without a reason: " + text);
    voltool::cp437ToLocale(cp437);
    return 0;
}
