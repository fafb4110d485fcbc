/*
 * Asks DOS for the country's date and time conventions and keeps them in one shared record.
 * formatDate and formatTime read that record on each call, so a load affects the texts formatted
 * after it.
 */
#include "optical/country_format.h"

#include "platform/data_segment.h"
#include "platform/far_memory.h"
#include "platform/registers.h"

namespace {

// What DOS writes for function 38h: 34 bytes from DOS 3 on, 32 before.
struct CountryInformation {
    uint8_t bytes[34];
};

constexpr int kDateFormatByte = 0;
constexpr int kDateSeparatorByte = 11;
constexpr int kTimeSeparatorByte = 13;
constexpr int kTimeFormatByte = 17;

CountryFormat format = {'/', 0, 0, ':'};

}  // namespace

CountryFormat& countryFormat() {
    return format;
}

void loadCountryFormat() {
    // DOS fills this record through DS:DX, so it has to lie where a segment and offset can reach
    // it.
    CountryInformation& information = platform::dosRecord<CountryInformation>();
    platform::FarAddress at = platform::farOf(&information);
    platform::Registers in, out;
    in.ax = 0x3800;  // the current country
    in.dx = at.offset;
    platform::SegmentRegisters segments = platform::currentSegments();
    segments.ds = at.segment;
    platform::callInterrupt(0x21, in, out, segments);

    // Set first, so that they stand when the version test below fails.
    format.dateSeparator = '/';
    format.timeSeparator = ':';
    format.clock24 = 0;
    format.dateOrder = information.bytes[kDateFormatByte];

    in = {};
    in.ax = 0x3000;
    platform::callInterrupt(0x21, in, out);
    // AL holds the major version: 2 keeps the values above, 3 takes the country's.
    if (out.al() > 2) {
        format.dateSeparator = static_cast<char>(information.bytes[kDateSeparatorByte]);
        format.timeSeparator = static_cast<char>(information.bytes[kTimeSeparatorByte]);
        format.clock24 = information.bytes[kTimeFormatByte];
    }
}
