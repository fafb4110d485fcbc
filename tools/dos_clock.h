// DOS date and time words for the tool: made from host times, shown as ISO text.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace voltool {

struct DosStamp {
    uint16_t time = 0, date = 0;
};

// Local time of `when`; years outside 1980..2107 are clamped to that range.
DosStamp dosStamp(std::time_t when);

// "YYYY-MM-DD HH:MM:SS"
std::string showStamp(uint16_t time, uint16_t date);

}  // namespace voltool
