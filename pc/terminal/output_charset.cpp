#include "pc/terminal/output_charset.h"

#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <string_view>

namespace pc::terminal {

namespace {

const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);  // iconv_open's failure

bool isCodePage437(std::string_view charset) {
    for (std::string_view name : {"CP437", "IBM437", "437", "CSPC8CODEPAGE437"}) {
        if (charset == name) return true;
    }
    return false;
}

}  // namespace

OutputCharset::OutputCharset(bool raw) {
    if (raw) return;
    std::setlocale(LC_CTYPE, "");
    const char* charset = nl_langinfo(CODESET);
    if (charset == nullptr || *charset == 0 || isCodePage437(charset)) return;
    iconv_ = iconv_open(charset, "CP437");
}

OutputCharset::~OutputCharset() {
    if (iconv_ != kNoConversion) iconv_close(iconv_);
}

std::span<const uint8_t> OutputCharset::convert(std::span<const uint8_t> bytes) {
    if (iconv_ == kNoConversion || bytes.empty()) return bytes;
    converted_.clear();
    char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(bytes.data()));
    size_t inLeft = bytes.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        size_t done = iconv(iconv_, &in, &inLeft, &out, &outLeft);
        converted_.append(buffer, static_cast<size_t>(out - buffer));
        if (done != static_cast<size_t>(-1) || errno == E2BIG) continue;
        // One character the locale cannot show (or, never in code page 437, a byte
        // iconv does not know): a question mark in its place.
        converted_ += '?';
        ++in;
        --inLeft;
    }
    iconv(iconv_, nullptr, nullptr, nullptr, nullptr);  // a stateful target ends its shift
    return {reinterpret_cast<const uint8_t*>(converted_.data()), converted_.size()};
}

}  // namespace pc::terminal
