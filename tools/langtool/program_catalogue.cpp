/*
 * Finds three marked blocks in the bytes of an executable and copies their contents out as
 * strings. readCatalogue locates each block with blockAfter and checks that it fits in the bytes;
 * slots are read only after all three have passed, because slotText does no bounds check of its
 * own.
 */
#include "tools/langtool/program_catalogue.h"

#include <climits>
#include <cstring>

#include "messages/language_file.h"

namespace langtool {

namespace {

// The offset one byte past the first `length` characters of `marker`, where the
// switch begins to write; nothing when the marker is not there.
std::optional<size_t> blockAfter(const std::string& bytes, const char* marker, int length) {
    // The casts to int rely on the INT_MAX test at the top of readCatalogue. A result of 0 is
    // taken as not found.
    int found = searchMemory(marker, length, bytes.data(), static_cast<int>(bytes.size()));
    if (found == 0) return std::nullopt;
    return static_cast<size_t>(found) + static_cast<size_t>(length);
}

// The text of a slot: up to its first zero byte, at most the slot's size less one.
std::string slotText(const std::string& bytes, size_t at, int slotLength) {
    const char* slot = bytes.data() + at;
    // The limit of one less than the slot keeps the read inside it even when no zero byte is
    // there.
    return std::string(slot, ::strnlen(slot, static_cast<size_t>(slotLength - 1)));
}

}  // namespace

std::optional<ProgramCatalogue> readCatalogue(const std::string& bytes, std::string& error) {
    if (bytes.size() > INT_MAX) {
        error = "too large to be the program";
        return std::nullopt;
    }
    struct Block {
        const char* marker;
        // How many characters are compared and then skipped to reach the block; `printed` is how
        // many of them an error message quotes. The two differ for the response marker.
        int length;
        int printed;
        size_t size;
    };
    const Block blocks[] = {
        {messageMarker(), kMessageMarkerLength, kMessageMarkerLength,
         size_t{kMessageCount} * kMessageSlotSize},
        {optionMarker(), kOptionMarkerLength, kOptionMarkerLength,
         size_t{kOptionCount} * kOptionSlotSize},
        {responseMarker(), kResponseMarkerReach, kResponseMarkerLength, kResponseLetterCount},
    };
    size_t starts[3];
    for (int b = 0; b < 3; ++b) {
        std::string marker(blocks[b].marker, static_cast<size_t>(blocks[b].printed));
        std::optional<size_t> start = blockAfter(bytes, blocks[b].marker, blocks[b].length);
        if (!start) {
            error = "no catalogue: the marker " + marker + " is not in the file";
            return std::nullopt;
        }
        // The whole block must be present, since the loops below compute slot addresses from its
        // start without looking at the file size again.
        if (*start + blocks[b].size > bytes.size()) {
            error = "the file ends inside the block of the marker " + marker;
            return std::nullopt;
        }
        starts[b] = *start;
    }
    ProgramCatalogue catalogue;
    for (int k = 0; k < kMessageCount; ++k) {
        catalogue.messages[k] =
            slotText(bytes, starts[0] + size_t(k) * kMessageSlotSize, kMessageSlotSize);
    }
    for (int k = 0; k < kOptionCount; ++k) {
        catalogue.options[k] =
            slotText(bytes, starts[1] + size_t(k) * kOptionSlotSize, kOptionSlotSize);
    }
    // The letters are taken by count, with no search for a zero byte.
    catalogue.letters = bytes.substr(starts[2], kResponseLetterCount);
    return catalogue;
}

}  // namespace langtool
