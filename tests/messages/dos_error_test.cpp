// The text a DOS extended error code is shown with.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "messages/catalogue.h"
#include "messages/dos_error_text.h"
#include "support/test_machine.h"

namespace {

TEST(DosErrorText, NamedCodesUseTheirMessage) {
    struct Named {
        uint16_t code;
        int message;
    };
    const Named named[] = {{2, 11}, {3, 36}, {5, 37}, {15, 38}, {21, 39}, {39, 46}};
    for (const Named& n : named) {
        char buffer[kDosErrorTextSize] = "untouched";
        // The catalogue's own slot, reached through the index, not a copy.
        EXPECT_EQ(dosErrorText(n.code, buffer), messageText(n.message)) << n.code;
        EXPECT_STREQ(buffer, "untouched") << n.code;
    }
}

TEST(DosErrorText, OtherCodesShowMessage40AndTheNumber) {
    testing_support::bootTestMachine();
    struct Other {
        uint16_t code;
        const char* text;
    };
    const Other others[] = {
        {0, "Critical error, Number = 0"},         {4, "Critical error, Number = 4"},
        {19, "Critical error, Number = 19"},       {1, "Critical error, Number = 1"},
        {38, "Critical error, Number = 38"},       {83, "Critical error, Number = 83"},
        {65535, "Critical error, Number = 65535"},
    };
    for (const Other& o : others) {
        char buffer[kDosErrorTextSize];
        const char* text = dosErrorText(o.code, buffer);
        EXPECT_EQ(text, buffer) << o.code;
        EXPECT_EQ(std::string(text), o.text) << o.code;
    }
}

}  // namespace
