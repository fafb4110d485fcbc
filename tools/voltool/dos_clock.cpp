#include "tools/voltool/dos_clock.h"

#include <cstdio>
#include <cstdlib>

namespace voltool {
namespace {

// glibc reads the zone's file again (a stat of it at least) at every mktime while TZ is
// not set; named in TZ, the rules read at the first conversion serve the whole run.
void nameTheZone() {
    static const bool named = [] {
        return ::getenv("TZ") || ::setenv("TZ", ":/etc/localtime", 0) == 0;
    }();
    (void)named;
}

}  // namespace

DosStamp dosStamp(std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    return volume::packDosStamp(
        {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
}

DosStamp nowStamp() {
    return dosStamp(std::time(nullptr));
}

std::time_t hostTime(uint16_t time, uint16_t date) {
    std::tm local;
    return hostTime(time, date, local);
}

std::time_t hostTime(uint16_t time, uint16_t date, std::tm& local) {
    nameTheZone();
    local = volume::localTm(volume::unpackDosStamp({time, date}));
    return std::mktime(&local);
}

std::string showStamp(uint16_t time, uint16_t date) {
    volume::DosMoment m = volume::unpackDosStamp({time, date});
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", m.year, m.month, m.day,
                  m.hour, m.minute, m.second);
    return text;
}

}  // namespace voltool
