// The translatable texts: fixed-size slots in the executable's initialised data, each
// group headed by its marker, reached only through the index.
#pragma once

#include <cstdint>

constexpr int kMessageCount = 64;
constexpr int kMessageSlotSize = 74;
constexpr int kOptionCount = 18;
constexpr int kOptionSlotSize = 25;

// Marker lengths without terminator. The first two markers are followed by a zero byte
// in their block, the third is not terminated; a search for it compares only its first
// kResponseMarkerReach characters.
constexpr int kMessageMarkerLength = 23;
constexpr int kOptionMarkerLength = 22;
constexpr int kResponseMarkerLength = 46;
constexpr int kResponseMarkerReach = 45;
constexpr int kResponseLetterCount = 12;
// Where the yes and the no letter stand among the answer letters; the others are not read.
constexpr int kYesLetterOffset = 8;
constexpr int kNoLetterOffset = 10;

// The index: the first marker, message slots 0 to 63, the second marker, option slots
// 0 to 17. Menu items and option records keep the location of an entry, not a text.
constexpr int kIndexMessageMarker = 0;
constexpr int kIndexFirstMessage = 1;
constexpr int kIndexOptionMarker = kIndexFirstMessage + kMessageCount;
constexpr int kIndexFirstOption = kIndexOptionMarker + 1;
constexpr int kIndexSize = kIndexFirstOption + kOptionCount;

const char* const* catalogueIndex();

// The index entry of message `number` (0 to 63) and of option name `number` (0 to 17).
const char* const* messageEntry(int number);
const char* const* optionEntry(int number);

// The text of message `number` (0 to 63) and of option name `number` (0 to 17).
const char* messageText(int number);
const char* optionName(int number);

// The markers as they stand in their blocks. The third one is not terminated: read
// kResponseMarkerLength characters at most.
const char* messageMarker();
const char* optionMarker();
const char* responseMarker();

// The answer letters of the Yes/No prompt.
char yesLetter();
char noLetter();
