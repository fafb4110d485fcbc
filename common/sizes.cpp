/*
 * Two independent parsers build an integer digit by digit, and each writes its output only just
 * before returning true, so a failed parse leaves the caller's value alone.
 */
#include "common/sizes.h"

#include <cctype>

namespace common {

bool parseSize(std::string_view text, uint64_t& bytes) {
    if (text.empty()) return false;
    uint64_t unit = 1;
    switch (std::toupper(static_cast<unsigned char>(text.back()))) {
        case 'K':
            unit = uint64_t{1} << 10;
            break;
        case 'M':
            unit = uint64_t{1} << 20;
            break;
        case 'G':
            unit = uint64_t{1} << 30;
            break;
        default:
            break;
    }
    if (unit != 1) text.remove_suffix(1);
    // A bare "K" is empty once its suffix is gone.
    if (text.empty()) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, since the unsigned product would wrap silently.
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    // 17179869184G is 2^34 times 2^30, one past the largest value, and is refused.
    if (value > UINT64_MAX / unit) return false;
    bytes = value * unit;
    return true;
}

bool parseSeconds(std::string_view text, uint32_t& milliseconds) {
    const size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view decimals = dot == std::string_view::npos ? "" : text.substr(dot + 1);
    // Four whole digits at most, so ms cannot overflow below; ".5" and "5." are refused.
    if (whole.empty() || whole.size() > 4 || decimals.size() > 3 ||
        (dot != std::string_view::npos && decimals.empty()))
        return false;
    uint64_t ms = 0;
    for (char c : whole) {
        if (c < '0' || c > '9') return false;
        ms = ms * 10 + static_cast<uint64_t>(c - '0');
    }
    // Missing decimals count as zeros: "0.5" reads 5, 0, 0 and gives 500.
    for (size_t i = 0; i < 3; ++i) {
        char c = i < decimals.size() ? decimals[i] : '0';
        if (c < '0' || c > '9') return false;
        ms = ms * 10 + static_cast<uint64_t>(c - '0');
    }
    if (ms > 3600 * 1000) return false;
    milliseconds = static_cast<uint32_t>(ms);
    return true;
}

}  // namespace common
