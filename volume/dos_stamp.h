// DOS date and time words, as the volume stores them with every version and directory
// and as DOS hands them to programs: the one packing on the host side, and the local
// time a stamp names.
#pragma once

#include <cstdint>
#include <ctime>

namespace volume {

// Time word: hour in bits 15-11, minute 10-5, second / 2 in 4-0.
// Date word: year less 1980 in bits 15-9, month 8-5, day 4-0.
struct DosStamp {
    uint16_t time = 0;
    uint16_t date = 0;
};

// A local moment in whole fields (month and day 1-based).
struct DosMoment {
    int year = 1980, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

// Years outside 1980..2107 are clamped to the first or last moment a stamp can hold.
DosStamp packDosStamp(const DosMoment& moment);
DosMoment unpackDosStamp(DosStamp stamp);

// The moment as the fields of a local time, for mktime: whether summer time held is left
// to the zone's rules on that day.
std::tm localTm(const DosMoment& moment);

}  // namespace volume
