// A failed DOS or driver request shown to the user with the text of its DOS error.
#pragma once

// Asks DOS for the extended error of the last failed call and shows its text in a
// message box. Call it right after the failure, before any other DOS call.
void reportDosError();
