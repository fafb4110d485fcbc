// PROMOTE: makes a version of one file (or every version) the newest of another, as
// RequestState names them.
#pragma once

void promoteFile();

// Appends `suffix` to the text in `field` (kPathSize bytes): 0 when it fits, 1 when the
// text would not fit its field; the field is then unchanged, never cut short.
int appendToPath(char* field, const char* suffix);
