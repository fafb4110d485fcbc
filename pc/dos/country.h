// DOS's country table: date order, separators, hour form and the rest of what
// INT 21h AH=38h reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pc/memory.h"

namespace pc {

enum DateOrder : uint8_t { MonthDayYear = 0, DayMonthYear = 1, YearMonthDay = 2 };

struct Country {
    uint16_t code;     // the telephone code DOS uses
    const char* name;  // short name for the machine configuration
    DateOrder dateOrder;
    char dateSeparator, timeSeparator;
    bool clock24;
    const char* currency;
    char thousandsSeparator, decimalSeparator, listSeparator;
    uint8_t currencyFormat, currencyDigits;
};

const Country* findCountry(uint16_t code);
const Country* findCountry(std::string_view name);

// Bytes that AH=38h writes: 34 on DOS 3 and later, 32 in DOS 2's shorter layout.
size_t countryInfoSize(uint8_t dosMajor);
// Fills `buffer` (countryInfoSize bytes) in the layout of `dosMajor`. `clock24` is the
// hour form in force; `caseMap` the far address of the case-mapping routine.
void fillCountryInfo(const Country& country, bool clock24, uint8_t dosMajor, uint8_t* buffer,
                     FarAddress caseMap);

}  // namespace pc
