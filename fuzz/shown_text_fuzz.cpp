// Names and bytes from outside as voltool shows them, and volume paths as it reads them.
// Whatever the bytes: what is shown holds no control character (C0, DEL, nor C1 as UTF-8
// writes it) and keeps printable ASCII as it is; a path read holds no lower case letter.
#include <cstdint>
#include <string>

#include "common/cp437.h"
#include "fuzz/fuzz_check.h"
#include "tools/voltool/shown_text.h"
#include "tools/voltool/volume_path.h"

namespace {

bool holdsControl(const std::string& shown) {
    for (size_t at = 0; at < shown.size(); ++at) {
        const auto c = static_cast<unsigned char>(shown[at]);
        if (c < 0x20 || c == 0x7f) return true;
        if (c == 0xc2 && at + 1 < shown.size() &&
            static_cast<unsigned char>(shown[at + 1]) >= 0x80 &&
            static_cast<unsigned char>(shown[at + 1]) < 0xa0)
            return true;
    }
    return false;
}

bool printableAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c >= 0x7f) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const std::string escaped = voltool::escapedText(text);
    FUZZ_CHECK(!holdsControl(escaped), "a control character shown: " + escaped);
    const std::string shown = voltool::volumeText(text);
    FUZZ_CHECK(!holdsControl(shown), "a control character of the volume shown: " + shown);
    if (printableAscii(text)) {
        FUZZ_CHECK(escaped == text, "printable text changed: " + text);
        FUZZ_CHECK(shown == text, "a printable name changed: " + text);
    }
    voltool::VolumePath path;
    std::string why;
    if (voltool::parseVolumePath(text, true, path, why)) {
        for (const std::string& part : path.path)
            for (char c : part) FUZZ_CHECK(!(c >= 'a' && c <= 'z'), "lower case kept: " + text);
    } else {
        FUZZ_CHECK(!why.empty(), "refused without a reason: " + text);
    }
    return 0;
}
