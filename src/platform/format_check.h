// Lets the compiler check printf-style format strings against their arguments where it
// knows how; other compilers see nothing.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define UTIL_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define UTIL_PRINTF_FORMAT(formatIndex, firstArgument)
#endif
