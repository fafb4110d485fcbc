// Text between the user's locale and the volume's code page 437, as the program shows
// it: a label given in the locale's characters is stored as DOS would store it, and
// shown back in the locale's characters.
#pragma once

#include <string>

namespace voltool {

// `text` of the locale (UTF-8 also under the plain C locale, whose character set is
// ASCII) in code page 437; false, with `why` naming the character, where the code page
// lacks one or the bytes are no text of the locale.
bool localeToCp437(const std::string& text, std::string& cp437, std::string& why);

// A volume name or path as a user types it or a host directory holds it, in code page
// 437: the locale's characters converted, false (with `why`) where the code page lacks
// one; text that is none of the locale's is taken as the code page's own bytes.
bool volumeTextOf(const std::string& text, std::string& cp437, std::string& why);

// Code page 437 text in the locale's characters; one the locale lacks is '?'.
std::string cp437ToLocale(const std::string& cp437);
// The same in `out`; false when the locale lacked a character (given as '?').
bool cp437InLocale(const std::string& cp437, std::string& out);

// Whether the locale's character set is UTF-8, or ASCII, which is taken as UTF-8.
bool localeIsUtf8();

// `text` from character set `from` to `to` (iconv's names); false when a character does
// not convert, which `replace` then gives as '?' and goes on.
bool convertCharset(const std::string& text, const std::string& from, const std::string& to,
                    std::string& out, bool replace);

}  // namespace voltool
