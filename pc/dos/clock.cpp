#include "pc/dos/clock.h"

namespace pc {

namespace {

DateTime clamped(const DateTime& t) {
    if (t.year < 1980) return DateTime{};
    if (t.year > 2107) return DateTime{2107, 12, 31, 23, 59, 58, 0};
    return t;
}

}  // namespace

DateTime localTimeOf(std::time_t moment, long nanoseconds) {
    std::tm tm{};
    localtime_r(&moment, &tm);
    DateTime t;
    t.year = static_cast<uint16_t>(tm.tm_year + 1900);
    t.month = static_cast<uint8_t>(tm.tm_mon + 1);
    t.day = static_cast<uint8_t>(tm.tm_mday);
    t.hour = static_cast<uint8_t>(tm.tm_hour);
    t.minute = static_cast<uint8_t>(tm.tm_min);
    t.second = static_cast<uint8_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    t.hundredths = static_cast<uint8_t>(nanoseconds / 10000000);
    return t;
}

DateTime hostLocalTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return localTimeOf(now.tv_sec, now.tv_nsec);
}

std::time_t momentOf(const DateTime& local) {
    std::tm tm{};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

uint16_t dosDateWord(const DateTime& t) {
    DateTime c = clamped(t);
    return static_cast<uint16_t>(((c.year - 1980) << 9) | ((c.month & 15) << 5) | (c.day & 31));
}

uint16_t dosTimeWord(const DateTime& t) {
    DateTime c = clamped(t);
    return static_cast<uint16_t>((c.hour << 11) | ((c.minute & 63) << 5) | ((c.second / 2) & 31));
}

DateTime fromDosWords(uint16_t date, uint16_t time) {
    DateTime t;
    t.year = static_cast<uint16_t>(1980 + (date >> 9));
    t.month = static_cast<uint8_t>((date >> 5) & 15);
    t.day = static_cast<uint8_t>(date & 31);
    t.hour = static_cast<uint8_t>(time >> 11);
    t.minute = static_cast<uint8_t>((time >> 5) & 63);
    t.second = static_cast<uint8_t>((time & 31) * 2);
    return t;
}

}  // namespace pc
