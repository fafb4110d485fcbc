// Sizes as people write them in a machine file and on voltool's command line: a count
// of bytes, or a number followed by K, M or G (1024, 1024², 1024³ bytes): 650M, 1G.
#pragma once

#include <cstdint>
#include <string_view>

namespace volume {

// False for anything else (an empty text, a sign, other letters, an overflow).
bool parseSize(std::string_view text, uint64_t& bytes);

}  // namespace volume
