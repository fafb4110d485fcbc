#include "volume/dos_stamp.h"

#include "volume/format.h"

namespace volume {

DosStamp packDosStamp(const DosMoment& moment) {
    DosMoment m = moment;
    if (m.year < 1980) m = DosMoment{};
    if (m.year > 2107) m = DosMoment{2107, 12, 31, 23, 59, 58};
    return {dosTimeWord(static_cast<unsigned>(m.hour), static_cast<unsigned>(m.minute),
                        static_cast<unsigned>(m.second)),
            dosDateWord(static_cast<unsigned>(m.year), static_cast<unsigned>(m.month),
                        static_cast<unsigned>(m.day))};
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
