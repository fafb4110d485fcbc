#include "tools/dos_clock.h"

#include <cstdio>

namespace voltool {

DosStamp dosStamp(std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    int year = tm.tm_year + 1900;
    if (year < 1980) return {0, (0 << 9) | (1 << 5) | 1};  // 1980-01-01 00:00:00
    if (year > 2107) return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
    DosStamp s;
    s.time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    s.date = static_cast<uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    return s;
}

std::string showStamp(uint16_t time, uint16_t date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (date >> 9),
                  (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
    return text;
}

}  // namespace voltool
