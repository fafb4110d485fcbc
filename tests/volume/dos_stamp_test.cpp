// The DOS date and time words the host side stamps versions and directory entries with.
#include "volume/dos_stamp.h"

#include <gtest/gtest.h>

#include <array>
#include <ctime>

#include "support/zone_for_test.h"

namespace volume {
namespace {

TEST(DosStamp, PacksFieldsIntoTheirBitsAndClampsTheYearsAWordCannotHold) {
    struct Case {
        DosMoment moment;
        uint16_t time, date;
    } const cases[] = {
        {.moment = {1987, 3, 9, 10, 5, 0}, .time = 0x50A0, .date = 0x0E69},
        // Seconds are kept in twos: an odd second is the even one below it.
        {.moment = {2026, 12, 31, 23, 59, 59}, .time = 0xBF7D, .date = 0x5D9F},
        {.moment = {1980, 1, 1, 0, 0, 0}, .time = 0, .date = 0x0021},
        {.moment = {1979, 12, 31, 23, 59, 58}, .time = 0, .date = 0x0021},
        {.moment = {2107, 12, 31, 12, 0, 0}, .time = 0x6000, .date = 0xFF9F},
        {.moment = {2108, 1, 1, 0, 0, 0}, .time = 0xBF7D, .date = 0xFF9F},
    };
    for (const Case& c : cases) {
        DosStamp s = packDosStamp(c.moment);
        EXPECT_EQ(s.time, c.time) << c.moment.year << "-" << c.moment.month;
        EXPECT_EQ(s.date, c.date) << c.moment.year << "-" << c.moment.month;
    }
}

TEST(DosStamp, UnpacksWhatItPacked) {
    const DosMoment moments[] = {{1980, 1, 1, 0, 0, 0},
                                 {1999, 12, 31, 23, 59, 58},
                                 {2024, 2, 29, 12, 30, 44},
                                 {2107, 12, 31, 23, 59, 58}};
    for (const DosMoment& m : moments) {
        DosMoment back = unpackDosStamp(packDosStamp(m));
        EXPECT_EQ(
            (std::array{back.year, back.month, back.day, back.hour, back.minute, back.second}),
            (std::array{m.year, m.month, m.day, m.hour, m.minute, m.second}));
    }
}

// A stamp read as local time names the moment it was taken at, in summer time as in winter
// time: the zone's rules decide which held that day.
TEST(DosStamp, ReadsAsTheLocalTimeItWasTakenAt) {
    testing_support::ZoneForTest zone("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        DosMoment moment;
        int summer;
    } const cases[] = {
        {.moment = {1980, 1, 1, 0, 0, 0}, .summer = 0},
        {.moment = {2024, 7, 15, 13, 45, 30}, .summer = 1},
        {.moment = {2024, 12, 24, 18, 0, 58}, .summer = 0},
        {.moment = {2107, 8, 31, 23, 59, 58}, .summer = 1},
    };
    for (const Case& c : cases) {
        const DosMoment& m = c.moment;
        std::tm tm = localTm(m);
        std::time_t when = std::mktime(&tm);
        std::tm back{};
        ASSERT_NE(localtime_r(&when, &back), nullptr) << m.year;
        EXPECT_EQ((std::array{back.tm_year + 1900, back.tm_mon + 1, back.tm_mday, back.tm_hour,
                              back.tm_min, back.tm_sec}),
                  (std::array{m.year, m.month, m.day, m.hour, m.minute, m.second}))
            << m.year << "-" << m.month;
        EXPECT_EQ(back.tm_isdst, c.summer) << m.year << "-" << m.month;
    }
}

}  // namespace
}  // namespace volume
