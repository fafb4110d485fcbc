// Standard output and standard error as the user's locale reads them. The program
// writes code page 437; a terminal, a pager or a file of a UTF-8 (or other) locale gets
// the same characters in its own character set, by iconv. A machine that keeps the raw
// bytes, or a locale whose character set is code page 437, gets them unchanged.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <span>
#include <string>

namespace pc::terminal {

class OutputCharset {
  public:
    // Reads the locale's character set (LC_CTYPE from the environment).
    explicit OutputCharset(bool raw);
    ~OutputCharset();
    OutputCharset(const OutputCharset&) = delete;
    OutputCharset& operator=(const OutputCharset&) = delete;

    // The bytes as they are to be written: converted, or `bytes` themselves. A character
    // the locale lacks becomes '?', never a cut in the text.
    std::span<const uint8_t> convert(std::span<const uint8_t> bytes);

  private:
    iconv_t iconv_ = reinterpret_cast<iconv_t>(-1);  // none: the bytes go out unchanged
    std::string converted_;
};

}  // namespace pc::terminal
