// The country format as DOS 2 and DOS 3 report it.
#include "optical/country_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "optical/clock_words.h"
#include "pc/handlers.h"
#include "pc/memory.h"
#include "support/test_machine.h"

namespace {

// A DOS that answers only the two calls the country format needs, with a country
// block whose every byte is distinct so a wrong offset shows.
struct FakeDos {
    uint8_t major = 3;
    uint8_t block[34];
    pc::FarAddress bufferSeen{};
    int countryCalls = 0;

    FakeDos() {
        for (int i = 0; i < 34; ++i) block[i] = static_cast<uint8_t>(0xA0 + i);
    }

    void install() {
        pc::FarAddress at = pc::machine().handlers().add([this](pc::Cpu& cpu) {
            if (cpu.ah() == 0x38) {
                ++countryCalls;
                bufferSeen = {cpu.dx, cpu.ds};
                uint8_t* buffer = pc::memory().at(bufferSeen, sizeof block);
                ASSERT_NE(buffer, nullptr);
                std::memcpy(buffer, block, sizeof block);
                cpu.carry = false;
            } else if (cpu.ah() == 0x30) {
                cpu.setAl(major);
                cpu.setAh(0);
            }
        });
        pc::setVector(0x21, at);
    }
};

struct CountryCase {
    const char* name;
    uint8_t major;
    uint8_t order, dateSeparator, timeSeparator, timeFormat;
    CountryFormat expected;
};

TEST(LoadCountryFormat, ReadsTheBytesOfItsDosVersion) {
    const CountryCase cases[] = {
        // DOS 3: order from byte 0, separators from bytes 11 and 13, clock from byte 17.
        {"DOS 3, day-month-year", 3, 1, '.', ':', 1, {'.', 1, 1, ':'}},
        {"DOS 3, year-month-day, 12-hour", 3, 2, '-', '.', 0, {'-', 2, 0, '.'}},
        {"DOS 4", 4, 0, '/', ':', 0, {'/', 0, 0, ':'}},
        // DOS 2: only the order is the country's.
        {"DOS 2, day-month-year", 2, 1, '.', '.', 1, {'/', 1, 0, ':'}},
        {"DOS 2, year-month-day", 2, 2, '-', '.', 1, {'/', 2, 0, ':'}},
    };
    for (const CountryCase& c : cases) {
        testing_support::bootTestMachine();
        FakeDos dos;
        dos.major = c.major;
        dos.block[0] = c.order;
        dos.block[11] = c.dateSeparator;
        dos.block[13] = c.timeSeparator;
        dos.block[17] = c.timeFormat;
        dos.install();
        loadCountryFormat();
        const CountryFormat& f = countryFormat();
        EXPECT_EQ(f.dateOrder, c.expected.dateOrder) << c.name;
        EXPECT_EQ(f.dateSeparator, c.expected.dateSeparator) << c.name;
        EXPECT_EQ(f.clock24, c.expected.clock24) << c.name;
        EXPECT_EQ(f.timeSeparator, c.expected.timeSeparator) << c.name;
        // The buffer DOS writes is in the program's data segment.
        EXPECT_EQ(dos.countryCalls, 1) << c.name;
        EXPECT_EQ(dos.bufferSeen.segment, pc::map::kProgramData) << c.name;
    }
}

TEST(LoadCountryFormat, ShapesTheListingTexts) {
    testing_support::bootTestMachine();
    FakeDos dos;
    dos.block[0] = 1;
    dos.block[11] = '.';
    dos.block[13] = '.';
    dos.block[17] = 1;
    dos.install();
    loadCountryFormat();
    char date[kDateTextSize], time[kTimeTextSize];
    EXPECT_EQ(std::string(formatDate(0x0A67, date)), " 7.03.85");
    EXPECT_EQ(std::string(formatTime(0x70AF, time)), "14.05 ");

    dos.major = 2;
    loadCountryFormat();
    EXPECT_EQ(std::string(formatDate(0x0A67, date)), " 7/03/85");
    EXPECT_EQ(std::string(formatTime(0x70AF, time)), " 2:05p");
}

// The emulated DOS with its country table: the separators follow the country from DOS 3
// on, and DOS 2 keeps its own.
TEST(LoadCountryFormat, FromTheMachinesCountry) {
    struct MachineCase {
        uint16_t country;
        uint8_t major;
        uint8_t hourForm;
        uint8_t order;
        char dateSeparator;
        bool clock24;
    };
    const MachineCase cases[] = {
        {1, 3, 0, 0, '/', false},   {49, 3, 24, 1, '.', true},  {46, 3, 24, 2, '-', true},
        {49, 2, 24, 1, '/', false}, {46, 2, 24, 2, '/', false},
    };
    for (const MachineCase& c : cases) {
        pc::MachineConfig config;
        config.country = c.country;
        config.dosMajor = c.major;
        config.hourForm = c.hourForm;
        testing_support::bootTestMachine(config);
        loadCountryFormat();
        const CountryFormat& f = countryFormat();
        EXPECT_EQ(f.dateOrder, c.order) << c.country << " DOS " << int{c.major};
        EXPECT_EQ(f.dateSeparator, c.dateSeparator) << c.country << " DOS " << int{c.major};
        EXPECT_EQ(f.clock24 != 0, c.clock24) << c.country << " DOS " << int{c.major};
        if (c.major == 2) {
            EXPECT_EQ(f.timeSeparator, ':') << c.country;
        }
    }
}

}  // namespace
