/*
 * Carries text between the locale and code page 437 with UTF-8 as the middle form: iconv converts
 * between the locale's character set and UTF-8, and the common code page functions do the rest.
 * Where localeCharset() is empty the iconv step is left out. Names that do not convert may fall
 * back to their own bytes, which labels never do.
 */
#include "tools/voltool/locale_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <string_view>

#include "common/cp437.h"

namespace voltool {
namespace {

// The locale's character set, or "" for UTF-8 (and for ASCII, which it extends); asked
// once, since a listing shows names by the million.
const std::string& localeCharset() {
    // A program starts in the C locale, so setlocale must come first or nl_langinfo would not see
    // the user's setting.
    static const std::string charset = [] {
        std::setlocale(LC_CTYPE, "");
        const char* set = nl_langinfo(CODESET);
        std::string_view name = set ? set : "";
        if (name.empty() || name == "UTF-8" || name == "utf8" || name == "ANSI_X3.4-1968" ||
            name == "ASCII")
            return std::string();
        return std::string(name);
    }();
    return charset;
}

bool wholeUtf8(const std::string& text) {
    char32_t character = 0;
    for (size_t at = 0; at < text.size();)
        if (!common::readUtf8(text, at, character)) return false;
    return true;
}

}  // namespace

bool localeIsUtf8() {
    return localeCharset().empty();
}

// When iconv cannot convert between the two sets at all, the result is false and `out` is left as
// it was, even with `replace`.
bool convertCharset(const std::string& text, const std::string& from, const std::string& to,
                    std::string& out, bool replace) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    bool whole = true;
    while (inLeft > 0) {
        char buffer[256];
        char* o = buffer;
        size_t outLeft = sizeof buffer;
        size_t done = iconv(cd, &in, &inLeft, &o, &outLeft);
        out.append(buffer, static_cast<size_t>(o - buffer));
        // A full buffer (E2BIG) is no failure: iconv has moved `in` and `inLeft` past what it
        // took, so the next round goes on from there.
        if (done != static_cast<size_t>(-1) || errno == E2BIG) continue;
        whole = false;
        if (!replace) break;
        out += '?';
        // iconv stops at the input it refuses without passing it; unless a byte is stepped over
        // here, the loop would never end.
        ++in;
        --inLeft;
    }
    iconv_close(cd);
    return whole;
}

bool localeToCp437(const std::string& text, std::string& cp437, std::string& why) {
    std::string utf8 = text;
    const std::string& charset = localeCharset();
    if (!charset.empty() && !convertCharset(text, charset, "UTF-8", utf8, false)) {
        why = "'" + text + "' is no text of the locale's character set " + charset;
        return false;
    }
    common::Cp437Text converted = common::utf8ToCp437(utf8);
    if (!converted.ok) {
        // `missing` is 0 where the bytes at `at` are no UTF-8; otherwise it is the character that
        // the code page lacks.
        if (converted.missing == 0) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X",
                          static_cast<unsigned char>(utf8[converted.at]));
            why = "'" + text + "' holds the byte " + byte + ", which is no UTF-8 character";
        } else {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(converted.missing));
            // readUtf8 moves `end` past the character, so the message quotes all its bytes: three
            // for U+20AC.
            size_t end = converted.at;
            char32_t c = 0;
            common::readUtf8(utf8, end, c);
            why = "'" + text + "': code page 437 has no '" +
                  utf8.substr(converted.at, end - converted.at) + "' (" + code + ")";
        }
        return false;
    }
    cp437 = converted.text;
    return true;
}

bool volumeTextOf(const std::string& text, std::string& cp437, std::string& why) {
    if (localeToCp437(text, cp437, why)) return true;
    // In a UTF-8 locale, text that is whole UTF-8 can only have failed for a character the code
    // page lacks, so it is refused. A lone byte 0x81 is no UTF-8 and is kept as it stands.
    if (localeIsUtf8() && wholeUtf8(text)) return false;
    why.clear();
    cp437 = text;
    return true;
}

std::string cp437ToLocale(const std::string& cp437) {
    std::string out;
    (void)cp437InLocale(cp437, out);
    return out;
}

bool cp437InLocale(const std::string& cp437, std::string& out) {
    std::string utf8;
    for (unsigned char c : cp437)
        c < 0x80 ? void(utf8 += static_cast<char>(c))
                 : common::appendUtf8(utf8, common::cp437ToUnicode(c));
    const std::string& charset = localeCharset();
    if (charset.empty()) {
        out = std::move(utf8);
        return true;
    }
    return convertCharset(utf8, "UTF-8", charset, out, true);
}

}  // namespace voltool
