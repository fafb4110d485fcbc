// Sizes and waits as people write them in a machine file and on voltool's command line.
#pragma once

#include <cstdint>
#include <string_view>

namespace common {

// A count of bytes, or a number followed by K, M or G (1024, 1024², 1024³ bytes): 650M,
// 1G. False for anything else (an empty text, a sign, other letters, an overflow).
bool parseSize(std::string_view text, uint64_t& bytes);

// Seconds to the millisecond, at most an hour: "5", "0.5", "0.125", "0". False for
// anything else (a sign, an exponent, a fourth decimal, more than 3600).
bool parseSeconds(std::string_view text, uint32_t& milliseconds);
constexpr const char* kSecondsForm =
    "a number of seconds such as 5 or 0.5 (0 to 3600, "
    "to the millisecond)";

}  // namespace common
