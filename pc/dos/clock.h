// DOS's clock: local date and time, from the host or standing still for tests, and
// the packed date and time words of directory entries.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

#include "pc/machine_config.h"
#include "volume/dos_stamp.h"

namespace pc {

using ClockSource = std::function<DateTime()>;

DateTime hostLocalTime();
// `moment` as local time.
DateTime localTimeOf(std::time_t moment, long nanoseconds = 0);
// The host moment of a local time (fields out of range are carried over as mktime does).
std::time_t momentOf(const DateTime& local);

// Words as directory entries hold them. Years outside 1980..2107 are clamped to the
// first or last moment a word can hold.
volume::DosStamp dosStampOf(const DateTime& t);
DateTime fromDosStamp(volume::DosStamp stamp);

}  // namespace pc
