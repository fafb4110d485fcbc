// reportDosError: the extended error of the last failed call, shown in a message box.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "messages/dos_error.h"
#include "pc/handlers.h"
#include "pc/machine.h"
#include "screen/screen_fixture.h"

namespace {

// Puts a DOS in front of the machine's own that answers function 59h with `code` and
// passes every other call on.
struct ExtendedErrorDos {
    uint16_t code = 0;
    int asked = 0;
    uint16_t bxAsked = 0xFFFF;

    void install() {
        pc::FarAddress dos = pc::getVector(0x21);
        pc::FarAddress at = pc::machine().handlers().add([this, dos](pc::Cpu& cpu) {
            if (cpu.ah() == 0x59) {
                ++asked;
                bxAsked = cpu.bx;
                cpu.ax = code;
                cpu.bx = 0x0C01;  // class and action, not used
                cpu.setCh(2);     // locus, not used
                return;
            }
            const pc::Handler* h = pc::machine().handlers().at(dos);
            if (h) (*h)(cpu);
        });
        pc::setVector(0x21, at);
    }
};

class ReportDosError : public screen_testing::ScreenTest {};

TEST_F(ReportDosError, ShowsTheTextOfTheExtendedError) {
    struct Case {
        uint16_t code;
        const char* text;
    };
    const Case cases[] = {
        {2, "File not found."},
        {5, "Access denied."},
        {21, "Drive not ready."},
        {19, "Critical error, Number = 19"},
        {0, "Critical error, Number = 0"},
    };
    for (const Case& c : cases) {
        boot({});
        ExtendedErrorDos dos;
        dos.code = c.code;
        dos.install();
        type(" ");
        reportDosError();
        EXPECT_EQ(dos.asked, 1) << c.code;
        EXPECT_EQ(dos.bxAsked, 0) << c.code;
        // Row 1 holds the text centred in the frame, row 2 the key request.
        std::string shown = this->shown();
        std::string row1 = shown.substr(0, shown.find('\n', shown.find('\n') + 1));
        EXPECT_NE(
            row1.find(std::string("║") + std::string((77 - std::strlen(c.text)) / 2, ' ') + c.text),
            std::string::npos)
            << c.code << "\n"
            << shown;
        EXPECT_NE(shown.find("║Press any key to continue..."), std::string::npos) << c.code;
    }
}

}  // namespace
