#include "volume/dos_stamp.h"

namespace volume {

DosStamp packDosStamp(const DosMoment& moment) {
    DosMoment m = moment;
    if (m.year < 1980) m = DosMoment{};
    if (m.year > 2107) m = DosMoment{2107, 12, 31, 23, 59, 58};
    return {static_cast<uint16_t>((m.hour << 11) | ((m.minute & 63) << 5) | ((m.second / 2) & 31)),
            static_cast<uint16_t>(((m.year - 1980) << 9) | ((m.month & 15) << 5) | (m.day & 31))};
}

DosMoment unpackDosStamp(DosStamp stamp) {
    return {1980 + (stamp.date >> 9), (stamp.date >> 5) & 15, stamp.date & 31,
            stamp.time >> 11,         (stamp.time >> 5) & 63, (stamp.time & 31) * 2};
}

std::tm localTm(const DosMoment& m) {
    std::tm tm{};
    tm.tm_year = m.year - 1900;
    tm.tm_mon = m.month - 1;
    tm.tm_mday = m.day;
    tm.tm_hour = m.hour;
    tm.tm_min = m.minute;
    tm.tm_sec = m.second;
    tm.tm_isdst = -1;
    return tm;
}

}  // namespace volume
