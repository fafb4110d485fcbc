/*
 * Converts between host times and packed DOS date and time words by way of the host's local zone;
 * showStamp alone prints the stored fields as they are, with no zone lookup.
 */
#include "tools/dos_clock.h"

#include <cstdio>

namespace voltool {

DosStamp dosStamp(std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    return volume::packDosStamp(
        {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
}

std::tm localTime(uint16_t time, uint16_t date) {
    volume::DosMoment m = volume::unpackDosStamp({time, date});
    std::tm tm{};
    // struct tm counts years from 1900 and months from 0, so January 1980 becomes 80 and 0.
    tm.tm_year = m.year - 1900;
    tm.tm_mon = m.month - 1;
    tm.tm_mday = m.day;
    tm.tm_hour = m.hour;
    tm.tm_min = m.minute;
    tm.tm_sec = m.second;
    tm.tm_isdst = -1;  // whatever the zone's rules say held on that day
    return tm;
}

std::time_t hostTime(uint16_t time, uint16_t date) {
    std::tm tm = localTime(time, date);
    return std::mktime(&tm);
}

std::string showStamp(uint16_t time, uint16_t date) {
    volume::DosMoment m = volume::unpackDosStamp({time, date});
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", m.year, m.month, m.day,
                  m.hour, m.minute, m.second);
    return text;
}

}  // namespace voltool
