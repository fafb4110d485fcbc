// DOS date and time words for the tool: made from host times, shown as ISO text.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "volume/dos_stamp.h"

namespace voltool {

using volume::DosStamp;

// Local time of `when`; years outside 1980..2107 are clamped to that range.
DosStamp dosStamp(std::time_t when);
// The stamp of this moment, for what a command makes now.
DosStamp nowStamp();

// The moment a stamp names, read as local time as dosStamp wrote it.
std::time_t hostTime(uint16_t time, uint16_t date);
// The same, with the local time's fields (tm_gmtoff the zone's offset then) in `local`;
// -1 when the moment cannot be told.
std::time_t hostTime(uint16_t time, uint16_t date, std::tm& local);

// "YYYY-MM-DD HH:MM:SS"
std::string showStamp(uint16_t time, uint16_t date);

}  // namespace voltool
