// A language file cut into lines as the /nls switch reads it: at most 99 characters at a
// time, up to and including the next LF, so a longer physical line gives several lines.
#pragma once

#include <string>
#include <vector>

namespace langtool {

struct ReadLine {
    std::string text;    // what one read gives, the LF included when it is reached
    int fileLine = 0;    // the physical line of the file it comes from, from 1
    bool split = false;  // a piece of a physical line longer than 99 characters
};

std::vector<ReadLine> readLines(const std::string& bytes);

}  // namespace langtool
