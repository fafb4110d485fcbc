#include "control/program.h"

#include "control/command_line.h"
#include "control/command_usage.h"
#include "control/interactive_mode.h"
#include "control/request_state.h"
#include "messages/translation_switch.h"
#include "optical/country_format.h"
#include "platform/runtime.h"
#include "platform/upper_case.h"
#include "screen/cursor.h"
#include "screen/display.h"
#include "screen/screen_touched.h"
#include "screen/transfer.h"

namespace {

// Letters a to z become A to Z, in place; nothing else changes.
void upperCaseArguments(int argumentCount, char** arguments) {
    for (int i = 0; i < argumentCount; ++i) {
        for (char* c = arguments[i]; *c != 0; ++c) *c = upperCase(*c);
    }
}

}  // namespace

void runProgram(int argumentCount, char** arguments) {
    loadCountryFormat();
    detectDisplay();
    // Before anything is allocated or upper-cased: the switch ends the run.
    checkTranslationSwitch(argumentCount, arguments);
    resetRequestState();

    ScreenBuffer = static_cast<uint16_t*>(platform::heapAllocate(kScreenBytes));
    BackupBuffer = static_cast<uint16_t*>(platform::heapAllocate(kScreenBytes));
    if (ScreenBuffer == nullptr || BackupBuffer == nullptr) {
        platform::printOut("No memory for program\n");
        platform::exitProgram(255);
    }

    const CursorState keptCursor = getCursor();
    captureScreen();
    saveScreen();
    upperCaseArguments(argumentCount, arguments);
    screenTouched = 0;

    if (argumentCount > 1 && parseCommandLine(argumentCount, arguments) == 1) {
        if (screenTouched) {
            restoreScreen();
            setCursor(keptCursor.position, keptCursor.shape);
            refreshScreen();
        }
        return;
    }
    // A line that is not a command opens the menu, to ask at the terminal; a script's
    // input must never drive the menu instead.
    const bool unclearLine = argumentCount > 1;
    if (unclearLine && !platform::inputIsConsole()) {
        reportUnclearCommand(argumentCount, arguments, 1);
        platform::exitProgram(kUsageExit);
    }
    runInteractiveMode(keptCursor);
    if (unclearLine) reportUnclearCommand(argumentCount, arguments, 0);
}
