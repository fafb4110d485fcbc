/*
 * Holds a fixed table of country conventions and writes an entry out in the byte layout of the DOS
 * version in use. findCountry picks the entry by code or by name, and fillCountryInfo copies it
 * into a buffer that must have the size countryInfoSize gives. Separators and currency pass
 * through putText, which makes each a NUL-terminated field of fixed width.
 */
#include "pc/dos/country.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pc {

namespace {

constexpr std::array kCountries{
    Country{1, "us", MonthDayYear, '/', ':', false, "$", ',', '.', ',', 0, 2},
    Country{2, "fr-ca", YearMonthDay, '-', ':', true, "$", ' ', ',', ';', 3, 2},
    Country{31, "nl", DayMonthYear, '-', ':', true, "\x9f", '.', ',', ';', 0, 2},
    Country{33, "fr", DayMonthYear, '/', ':', true, "F", ' ', ',', ';', 3, 2},
    Country{39, "it", DayMonthYear, '/', '.', true, "Lit.", '.', ',', ';', 0, 0},
    Country{44, "uk", DayMonthYear, '/', ':', true, "\x9c", ',', '.', ',', 0, 2},
    Country{46, "se", YearMonthDay, '-', '.', true, "SEK", '.', ',', ';', 2, 2},
    Country{49, "de", DayMonthYear, '.', '.', true, "DM", '.', ',', ';', 0, 2},
    Country{61, "au", DayMonthYear, '-', ':', false, "$", ',', '.', ',', 0, 2},
    Country{81, "jp", YearMonthDay, '-', ':', false, "\x9d", ',', '.', ',', 0, 0},
    Country{358, "fi", DayMonthYear, '.', '.', true, "mk", ' ', ',', ';', 3, 2},
};

// Copies `text` as an ASCIIZ field of `width` bytes (cut to leave room for the NUL).
void putText(uint8_t* field, size_t width, const char* text) {
    // Clearing the whole field first supplies the NUL and the padding. width must be at least 1,
    // or width - 1 would wrap round.
    std::memset(field, 0, width);
    size_t n = std::min(std::strlen(text), width - 1);
    std::memcpy(field, text, n);
}

}  // namespace

// The pointer leads into the constant table, so it stays valid for the whole run and is not to be
// freed; an unknown code gives nullptr.
const Country* findCountry(uint16_t code) {
    for (const Country& c : kCountries) {
        if (c.code == code) return &c;
    }
    return nullptr;
}

const Country* findCountry(std::string_view name) {
    for (const Country& c : kCountries) {
        if (name == c.name) return &c;
    }
    return nullptr;
}

size_t countryInfoSize(uint8_t dosMajor) {
    return dosMajor >= 3 ? 34 : 32;
}

void fillCountryInfo(const Country& country, bool clock24, uint8_t dosMajor, uint8_t* buffer,
                     FarAddress caseMap) {
    // Bytes after the last field stay zero: from 24 on in the DOS 3 layout, from 8 on in DOS 2's.
    std::memset(buffer, 0, countryInfoSize(dosMajor));
    putLe16(buffer, country.dateOrder);
    const char thousands[2] = {country.thousandsSeparator, 0};
    const char decimal[2] = {country.decimalSeparator, 0};
    if (dosMajor < 3) {
        // DOS 2: date format, then one-character currency, thousands and decimal fields.
        const char currency[2] = {country.currency[0], 0};
        // Only the first character fits, so "Lit." becomes "L" here.
        putText(buffer + 2, 2, currency);
        putText(buffer + 4, 2, thousands);
        putText(buffer + 6, 2, decimal);
        return;
    }
    const char dateSep[2] = {country.dateSeparator, 0};
    const char timeSep[2] = {country.timeSeparator, 0};
    const char listSep[2] = {country.listSeparator, 0};
    // Four characters and the NUL fit, so "Lit." just fills the field.
    putText(buffer + 2, 5, country.currency);
    putText(buffer + 7, 2, thousands);
    putText(buffer + 9, 2, decimal);
    putText(buffer + 11, 2, dateSep);
    putText(buffer + 13, 2, timeSep);
    buffer[15] = country.currencyFormat;
    buffer[16] = country.currencyDigits;
    buffer[17] = clock24 ? 1 : 0;
    putLe16(buffer + 18, caseMap.offset);
    putLe16(buffer + 20, caseMap.segment);
    putText(buffer + 22, 2, listSep);
}

}  // namespace pc
