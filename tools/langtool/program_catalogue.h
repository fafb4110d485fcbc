// The catalogue inside a built executable, found by its markers in the file's bytes as
// the /nls switch finds it: the first occurrence of each marker heads its block.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "messages/catalogue.h"

namespace langtool {

struct ProgramCatalogue {
    std::array<std::string, kMessageCount> messages;
    std::array<std::string, kOptionCount> options;
    std::string letters;  // the kResponseLetterCount answer letters
};

// The catalogue in `bytes`; nothing, with `error` set, when a block is missing or cut
// short.
std::optional<ProgramCatalogue> readCatalogue(const std::string& bytes, std::string& error);

}  // namespace langtool
