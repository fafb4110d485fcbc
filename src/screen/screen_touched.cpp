// Whether a command drew on the screen, so that start-up knows to give the user's
// screen back.
#include "screen/screen_touched.h"

uint8_t screenTouched = 0;
