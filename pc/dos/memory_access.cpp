/*
 * Checks program memory before DOS reads or writes it, turning a refused address into an error
 * code.
 */
#include "pc/dos/memory_access.h"

#include <cstring>

namespace pc {

std::span<uint8_t> dosBuffer(FarAddress at, uint32_t length, DosError& error) {
    uint8_t* p = memory().at(at, length);
    if (!p) {
        error = kOutsideMemory;
        return {};
    }
    error = DosError::None;
    return {p, length};
}

DosResult<std::string> readAsciiz(FarAddress at, size_t limit, DosError limitError) {
    DosResult<std::string> result;
    // One byte more than the limit is read, so a text of exactly `limit` characters still finds
    // its NUL.
    for (size_t i = 0; i <= limit; ++i) {
        // Stops the offset from wrapping to the segment's start: from FFFEh only two bytes can be
        // read.
        const uint8_t* p = i > size_t{0xFFFFu - at.offset}
                               ? nullptr
                               : memory().at({static_cast<uint16_t>(at.offset + i), at.segment}, 1);
        if (!p) {
            result.error = kOutsideMemory;
            return result;
        }
        if (*p == 0) return result;
        result.value += static_cast<char>(*p);
    }
    result.error = limitError;
    return result;
}

DosError writeAsciiz(FarAddress at, const std::string& text) {
    uint8_t* p = memory().at(at, static_cast<uint32_t>(text.size() + 1));
    if (!p) return kOutsideMemory;
    std::memcpy(p, text.c_str(), text.size() + 1);
    return DosError::None;
}

}  // namespace pc
