#include "tools/voltool/shown_text.h"

#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "common/cp437.h"
#include "tools/voltool/locale_text.h"
#include "volume/path_text.h"

namespace voltool {
namespace {

bool control(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

void appendEscape(std::string& out, unsigned char c) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += hex;
}

// The length of the character of the locale at `at` that may be shown as it is, or 0
// for a control character or bytes that are no character of the locale.
size_t printableAt(const std::string& text, size_t at) {
    if (localeIsUtf8()) {
        size_t end = at;
        char32_t character = 0;
        if (!common::readUtf8(text, end, character) || (character >= 0x80 && character < 0xa0))
            return 0;
        return end - at;
    }
    std::mbstate_t state{};
    wchar_t character = 0;
    const size_t n = std::mbrtowc(&character, text.data() + at, text.size() - at, &state);
    if (n == 0 || n > text.size() - at || std::iswcntrl(static_cast<wint_t>(character))) return 0;
    return n;
}

}  // namespace

std::string escapedText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            control(c) ? appendEscape(out, c) : void(out += static_cast<char>(c));
            ++i;
            continue;
        }
        if (size_t n = printableAt(text, i); n != 0) {
            out.append(text, i, n);
            i += n;
        } else {
            appendEscape(out, c);
            ++i;
        }
    }
    return out;
}

std::string volumeText(const std::string& cp437) {
    bool plain = true;
    for (unsigned char c : cp437) plain = plain && c < 0x80 && !control(c);
    if (plain) return cp437;  // the names nearly all are
    std::string out;
    size_t from = 0;
    // The control codes are escaped, the rest converted a stretch at a time.
    for (size_t i = 0; i <= cp437.size(); ++i) {
        if (i < cp437.size() && !control(static_cast<unsigned char>(cp437[i]))) continue;
        out += cp437ToLocale(cp437.substr(from, i - from));
        if (i < cp437.size()) appendEscape(out, static_cast<unsigned char>(cp437[i]));
        from = i + 1;
    }
    return out;
}

std::string shownPath(const volume::Path& path) {
    return volumeText(volume::showPath(path));
}

}  // namespace voltool
