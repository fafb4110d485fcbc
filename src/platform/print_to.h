// Formatted printing to handle 1 or 2: each build of the run-time writes its own way (the
// host gathers standard output, DOS turns line ends into CR LF); printOut and printErr
// are shared.
#pragma once

#include <cstdarg>

namespace platform {

int printTo(int handle, const char* format, va_list arguments);

}  // namespace platform
