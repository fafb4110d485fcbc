// The switch is compared as typed: start-up has not upper-cased the arguments yet.
#include "messages/translation_switch.h"

#include "messages/translate_program.h"
#include "platform/runtime.h"
#include "platform/upper_case.h"

namespace {

int isTranslationSwitch(const char* argument) {
    const char* word = "/NLS";
    for (int i = 0; word[i] != 0; ++i) {
        if (upperCase(argument[i]) != word[i]) return 0;
    }
    return argument[4] == 0;
}

}  // namespace

void checkTranslationSwitch(int argumentCount, char** arguments) {
    if (argumentCount < 2 || !isTranslationSwitch(arguments[1])) return;
    if (argumentCount == 3) {
        platform::printOut("translating...");
        translateProgram(arguments[0], arguments[2]);
    }
    platform::exitProgram(0);
}
