// DOS date and time words: packing from one clock reading and the country's way of
// writing them.
#include "optical/clock_words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "optical/country_format.h"
#include "support/test_machine.h"

namespace {

// The expected texts are all eight characters wide. The middle number is zero-filled; a one-digit
// month or day in front gets a blank before it, and a one-digit day at the end gets a blank after
// it.
struct DateCase {
    uint16_t word;
    uint8_t order;
    char separator;
    const char* text;
};

// Empty because the test needs nothing but its parameter; the class ties DateCase to the suite
// instantiated below.
class FormatDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(FormatDate, InTheCountrysOrder) {
    const DateCase& c = GetParam();
    // The country format is shared by the whole program, so a copy is put back at the end for
    // later tests. EXPECT_ macros do not leave the function, so a mismatch still reaches the
    // restore.
    CountryFormat saved = countryFormat();
    countryFormat().dateOrder = c.order;
    countryFormat().dateSeparator = c.separator;
    char text[kDateTextSize];
    // Filled with a non-zero byte so that the terminator has to come from formatDate; a zeroed
    // buffer would hide a missing one.
    std::memset(text, 'x', sizeof text);
    // The result has to be the caller's own buffer, which lets the call itself be used as the
    // text.
    EXPECT_EQ(formatDate(c.word, text), text);
    EXPECT_EQ(std::string(text), c.text);
    countryFormat() = saved;
}

// The year from 1980 starts at bit 9, the month at bit 5 and the day at bit 0. For 7 March 1985
// that is 5 << 9 = 2560, 3 << 5 = 96 and 7, together 2663 or 0x0A67. Nothing is range-checked;
// seven year bits reach 2107.
constexpr uint16_t dateWord(int year, int month, int day) {
    return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}

// The word 0xFFFF splits into month 15, day 31 and year 1980 + 127 = 2107, hence 15/31/07.
INSTANTIATE_TEST_SUITE_P(Words, FormatDate,
                         ::testing::Values(
                             // 7 March 1985 in the three orders.
                             DateCase{0x0A67, 0, '/', " 3/07/85"},
                             DateCase{0x0A67, 1, '.', " 7.03.85"},
                             DateCase{0x0A67, 2, '-', "85-03-7 "},
                             // Any order value above 1 is year, month, day.
                             DateCase{0x0A67, 9, '-', "85-03-7 "},
                             // 1 January 1980, the first DOS date.
                             DateCase{0x0021, 0, '/', " 1/01/80"},
                             // Two-digit numbers need no filling.
                             DateCase{dateWord(1999, 12, 31), 0, '/', "12/31/99"},
                             DateCase{dateWord(1999, 12, 31), 1, '.', "31.12.99"},
                             DateCase{dateWord(1999, 12, 31), 2, '-', "99-12-31"},
                             // From 2000 on the year keeps two digits, so the 8-character listing
                             // column shows the real year: 2026 as 26, 2005 as 05.
                             DateCase{dateWord(2026, 3, 7), 0, '/', " 3/07/26"},
                             DateCase{dateWord(2026, 3, 7), 1, '.', " 7.03.26"},
                             DateCase{dateWord(2026, 3, 7), 2, '-', "26-03-7 "},
                             DateCase{dateWord(2005, 11, 20), 0, '/', "11/20/05"},
                             DateCase{dateWord(2000, 1, 1), 2, '-', "00-01-1 "},
                             DateCase{dateWord(2107, 12, 31), 1, '.', "31.12.07"},
                             // Fields out of range are shown as their numbers.
                             DateCase{0x0000, 0, '/', " 0/00/80"},
                             DateCase{0xFFFF, 0, '/', "15/31/07"},
                             DateCase{0xFFFF, 2, '-', "07-15-31"}));

// The texts are six characters wide in both forms: the last is a or p on the 12-hour clock and a
// blank on the 24-hour clock.
struct TimeCase {
    uint16_t word;
    uint8_t clock24;
    char separator;
    const char* text;
};

class FormatTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(FormatTime, InTheCountrysClock) {
    const TimeCase& c = GetParam();
    // Two fields are changed below, but saving the whole format also covers any field a later case
    // might set.
    CountryFormat saved = countryFormat();
    countryFormat().clock24 = c.clock24;
    countryFormat().timeSeparator = c.separator;
    char text[kTimeTextSize];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(formatTime(c.word, text), text);
    EXPECT_EQ(std::string(text), c.text);
    countryFormat() = saved;
}

// The hour starts at bit 11, the minute at bit 5, and the low five bits count two-second steps.
// For 14:05:30 that is 28672 + 160 + 15 = 28847 or 0x70AF. Seconds 58 and 59 pack alike.
constexpr uint16_t timeWord(int hour, int minute, int second) {
    return static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
}

// On the 12-hour clock, hour 0 shows as 12 and hours above 12 lose 12. The word 0xFFFF holds hour
// 31 and minute 63, so it reads 19:63p there and 31:63 on the 24-hour clock.
INSTANTIATE_TEST_SUITE_P(Words, FormatTime,
                         ::testing::Values(
                             // 14:05:30.
                             TimeCase{0x70AF, 0, ':', " 2:05p"}, TimeCase{0x70AF, 1, '.', "14.05 "},
                             // Any non-zero value is the 24-hour form.
                             TimeCase{0x70AF, 0xFF, ':', "14:05 "},
                             // Midnight, the hour after it, noon, the hour after it.
                             TimeCase{0x0000, 0, ':', "12:00a"}, TimeCase{0x0000, 1, ':', " 0:00 "},
                             TimeCase{timeWord(0, 59, 59), 0, ':', "12:59a"},
                             TimeCase{timeWord(12, 0, 0), 0, ':', "12:00p"},
                             TimeCase{timeWord(12, 0, 0), 1, ':', "12:00 "},
                             TimeCase{timeWord(13, 0, 0), 0, ':', " 1:00p"},
                             TimeCase{timeWord(9, 3, 0), 0, ':', " 9:03a"},
                             TimeCase{timeWord(11, 59, 58), 0, ':', "11:59a"},
                             TimeCase{timeWord(23, 59, 58), 0, ':', "11:59p"},
                             TimeCase{timeWord(23, 59, 58), 1, ':', "23:59 "},
                             // Seconds are never shown; out-of-range fields show as numbers.
                             TimeCase{timeWord(9, 3, 58), 1, ':', " 9:03 "},
                             TimeCase{0xFFFF, 0, ':', "19:63p"},
                             TimeCase{0xFFFF, 1, ':', "31:63 "}));

struct PackCase {
    // The year counts from 1900 and the month from 0, so {85, 2, 7, ...} is 7 March 1985.
    platform::LocalTime reading;
    uint16_t date, time;
};

TEST(PackWords, FromOneReading) {
    // The first three cases expect literal words, so packing is not checked only against this
    // test's own helpers. In the clamped cases the month and day stay: 31 December of year 79
    // becomes 31 December 1980.
    const PackCase cases[] = {
        {{85, 2, 7, 14, 5, 30}, 0x0A67, 0x70AF},
        {{80, 0, 1, 0, 0, 0}, 0x0021, 0x0000},
        {{80, 0, 1, 0, 0, 1}, 0x0021, 0x0000},  // the odd second rounds down
        {{126, 11, 31, 23, 59, 59}, dateWord(2026, 12, 31), timeWord(23, 59, 58)},
        {{207, 11, 31, 12, 0, 0}, dateWord(2107, 12, 31), timeWord(12, 0, 0)},
        // A clock outside DOS's years stays at the nearest one instead of spilling
        // into the month.
        {{79, 11, 31, 0, 0, 0}, dateWord(1980, 12, 31), 0},
        {{300, 0, 1, 0, 0, 0}, dateWord(2107, 1, 1), 0},
    };
    for (const PackCase& c : cases) {
        EXPECT_EQ(packDate(c.reading), c.date) << c.reading.year << "-" << c.reading.month;
        EXPECT_EQ(packTime(c.reading), c.time) << c.reading.hour << ":" << c.reading.minute;
    }
}

TEST(PackWords, CurrentStampTakesDateAndTimeFromTheSameMoment) {
    pc::MachineConfig config;
    // The fixed clock takes the full year and a month from 1, unlike the readings above. Its
    // second 59 comes back as 58, because the time word counts in twos.
    config.fixedClock = pc::DateTime{2026, 12, 31, 23, 59, 59, 99};
    testing_support::bootTestMachine(config);
    DosStamp stamp = currentStamp();
    EXPECT_EQ(stamp.date, dateWord(2026, 12, 31));
    EXPECT_EQ(stamp.time, timeWord(23, 59, 58));

    config.fixedClock = pc::DateTime{1985, 3, 7, 14, 5, 30, 0};
    testing_support::bootTestMachine(config);
    // Asked again after a boot with another clock, so a stamp kept from the first call would fail
    // here.
    stamp = currentStamp();
    EXPECT_EQ(stamp.date, 0x0A67);
    EXPECT_EQ(stamp.time, 0x70AF);
}

}  // namespace
