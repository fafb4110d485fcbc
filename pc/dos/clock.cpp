#include "pc/dos/clock.h"

namespace pc {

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
    std::tm tm = volume::localTm(
        {local.year, local.month, local.day, local.hour, local.minute, local.second});
    return std::mktime(&tm);
}

volume::DosStamp dosStampOf(const DateTime& t) {
    return volume::packDosStamp({t.year, t.month, t.day, t.hour, t.minute, t.second});
}

DateTime fromDosStamp(volume::DosStamp stamp) {
    volume::DosMoment m = volume::unpackDosStamp(stamp);
    DateTime t;
    t.year = static_cast<uint16_t>(m.year);
    t.month = static_cast<uint8_t>(m.month);
    t.day = static_cast<uint8_t>(m.day);
    t.hour = static_cast<uint8_t>(m.hour);
    t.minute = static_cast<uint8_t>(m.minute);
    t.second = static_cast<uint8_t>(m.second);
    return t;
}

}  // namespace pc
