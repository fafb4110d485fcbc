// DOS date and time words: packed from the clock, written out in the country's form.
#pragma once

#include <cstdint>

#include "platform/runtime.h"

// One reading of the clock. Callers that need a date and a time take both from the same
// reading, so a stamp made at midnight never pairs one day's date with the other's time.
struct DosStamp {
    uint16_t date;  // year less 1980 in bits 15-9, month 8-5, day 4-0
    uint16_t time;  // hour in bits 15-11, minute 10-5, second / 2 in 4-0
};

uint16_t packDate(const platform::LocalTime& reading);
uint16_t packTime(const platform::LocalTime& reading);
// The current moment as both words, from one reading of the clock.
DosStamp currentStamp();

constexpr int kDateTextSize = 10;
constexpr int kTimeTextSize = 7;

// The date in the country's order and separator, terminated, into `text` (at least
// kDateTextSize bytes); returns `text`. 8 characters for every valid date word: the
// year is shown in two digits, the years from 2000 on modulo 100 (2026 as 26).
char* formatDate(uint16_t dateWord, char* text);
// The hour and minute in the country's clock form, terminated, into `text` (at least
// kTimeTextSize bytes); returns `text`. 6 characters for every valid time word.
char* formatTime(uint16_t timeWord, char* text);
