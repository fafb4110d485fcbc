// The run-time library's facilities, all built on DOS services.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/format_check.h"

namespace platform {

// Standard output (DOS handle 1) and standard error (handle 2). Standard output is
// buffered as a DOS C library buffers it when handle 1 is no device (a file or a pipe):
// what is gathered goes out before a key is read, the screen is drawn, standard error is
// written or the program ends, so the bytes and their order are as if unbuffered.
int printOut(const char* format, ...) UTIL_PRINTF_FORMAT(1, 2);
int printErr(const char* format, ...) UTIL_PRINTF_FORMAT(1, 2);
void writeOut(const char* text, unsigned length);
void writeErr(const char* text, unsigned length);
// Writes out what standard output has gathered (the platform's primitives call it
// wherever output must not wait).
void flushOut();
// Formatted printing into a buffer of `size` bytes; always terminated.
int formatText(char* buffer, unsigned size, const char* format, ...) UTIL_PRINTF_FORMAT(3, 4);

// A buffered stream with line input.
struct Stream;
Stream* openStream(const char* path, const char* mode);
// Reads one line (with its line end) into `buffer`; nullptr at the end or on error.
char* readLine(char* buffer, int size, Stream* stream);
// Back to the start of the stream's file; -1 when the file cannot be positioned.
int rewindStream(Stream* stream);
int closeStream(Stream* stream);

// Unbuffered handles. Each returns -1 on failure.
constexpr int kReadOnly = 0, kWriteOnly = 1, kReadWrite = 2;
int openHandle(const char* path, int mode);
int createHandle(const char* path, uint16_t attributes);
int readHandle(int handle, void* buffer, unsigned bytes);
int writeHandle(int handle, const void* buffer, unsigned bytes);
long seekHandle(int handle, long offset, int whence);
int closeHandle(int handle);

// The heap: conventional memory of the PC. nullptr when nothing is left.
void* heapAllocate(unsigned bytes);
void heapRelease(void* block);

// The calendar clock as local broken-down time.
struct LocalTime {
    int year;   // since 1900
    int month;  // 0 to 11
    int day;    // 1 to 31
    int hour, minute, second;
};
LocalTime localTime();

// The current drive's current directory in the form C:\DIR (C:\ at the root); nullptr
// when it cannot be had. `size` bounds the answer with its terminator.
char* currentDirectory(char* buffer, int size);

// Whether standard input is the console (IOCTL 4400h on handle 0): false when it is a
// file or a pipe. A DOS too old to say counts as the console.
bool inputIsConsole();

// Argument 0: the program's own path as a DOS path ("" under DOS 2).
const char* programPath();

[[noreturn]] void exitProgram(int code);

// While a box reports a success, input that ends at its key wait (a script without a
// terminal) ends the program with `code`, the command's own exit code, not as a
// failure; kInputEndFails puts the failure back.
constexpr int kInputEndFails = -1;
void setInputEndExit(int code);

}  // namespace platform
