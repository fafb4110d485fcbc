// The country's way of writing dates and times, read from DOS once at start-up.
#pragma once

#include <cstdint>

struct CountryFormat {
    char dateSeparator;  // between the numbers of a date
    uint8_t dateOrder;   // 0 month-day-year, 1 day-month-year, other values year-month-day
    uint8_t clock24;     // 0 the 12-hour form, other values the 24-hour form
    char timeSeparator;  // between hour and minutes
};

// The format in force; '/', month-day-year, 12-hour and ':' until loaded.
CountryFormat& countryFormat();

// Reads the current country's information and the DOS version. Before DOS 3 only the
// date order is the country's; the separators and the 12-hour form are DOS 2's own.
void loadCountryFormat();
