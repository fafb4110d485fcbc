#include "optical/clock_words.h"

#include "optical/country_format.h"

namespace {

constexpr int kYearBase = 80;  // DOS dates count from 1980; the reading's years from 1900
constexpr int kLastYearField = 127;

// Writes `value` (0 to 999) in decimal at `out`; returns the position after it.
char* putNumber(char* out, int value) {
    if (value >= 100) *out++ = static_cast<char>('0' + value / 100);
    if (value >= 10) *out++ = static_cast<char>('0' + value / 10 % 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
}

char* putTwoDigits(char* out, int value) {
    *out++ = static_cast<char>('0' + value / 10 % 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
}

}  // namespace

uint16_t packDate(const platform::LocalTime& reading) {
    // A clock outside DOS's years is held at the nearest one rather than spilling into
    // the month bits.
    int year = reading.year - kYearBase;
    if (year < 0) year = 0;
    if (year > kLastYearField) year = kLastYearField;
    return static_cast<uint16_t>(year * 512 + ((reading.month + 1) & 0xF) * 32 +
                                 (reading.day & 0x1F));
}

uint16_t packTime(const platform::LocalTime& reading) {
    return static_cast<uint16_t>((reading.hour & 0x1F) * 2048 + (reading.minute & 0x3F) * 32 +
                                 (reading.second / 2 & 0x1F));
}

DosStamp currentStamp() {
    platform::LocalTime reading = platform::localTime();
    return DosStamp{packDate(reading), packTime(reading)};
}

char* formatDate(uint16_t dateWord, char* text) {
    const CountryFormat& format = countryFormat();
    int day = dateWord & 0x1F;
    int month = (dateWord >> 5) & 0xF;
    int year = kYearBase + (dateWord >> 9);  // less 1900: 100 and more from 2000 on

    int first, second, third;
    bool yearFirst = format.dateOrder != 0 && format.dateOrder != 1;
    if (format.dateOrder == 0) {
        first = month, second = day, third = year;
    } else if (format.dateOrder == 1) {
        first = day, second = month, third = year;
    } else {
        first = year, second = month, third = day;
    }

    // The year is always written in two digits, modulo 100 from 2000 on, so that the
    // listing's 8-character column shows it whole: 85 for 1985, 26 for 2026.
    char* out = text;
    if (yearFirst) {
        out = putTwoDigits(out, first % 100);
    } else {
        if (first < 10) *out++ = ' ';
        out = putNumber(out, first);
    }
    *out++ = format.dateSeparator;
    if (second < 10) *out++ = '0';
    out = putNumber(out, second);
    *out++ = format.dateSeparator;
    if (yearFirst) {
        out = putNumber(out, third);
        if (third < 10) *out++ = ' ';
    } else {
        out = putTwoDigits(out, third % 100);
    }
    *out = 0;
    return text;
}

char* formatTime(uint16_t timeWord, char* text) {
    const CountryFormat& format = countryFormat();
    int hour = timeWord >> 11;
    int minute = (timeWord >> 5) & 0x3F;

    int shown = hour;
    if (!format.clock24) {
        if (hour == 0)
            shown = 12;
        else if (hour > 12)
            shown = hour - 12;
    }

    char* out = text;
    if (shown < 10) *out++ = ' ';
    out = putNumber(out, shown);
    *out++ = format.timeSeparator;
    if (minute < 10) *out++ = '0';
    out = putNumber(out, minute);
    if (format.clock24)
        *out++ = ' ';
    else
        *out++ = hour < 12 ? 'a' : 'p';
    *out = 0;
    return text;
}
