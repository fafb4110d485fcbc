// Paths as the user types them, brought into DOS's full form (drive, colon, backslash,
// directory, last component) and tested against the disk. All work in place on a path
// buffer of kPathSize characters held in the data segment (RequestState's paths),
// since DOS is handed parts of it by address.
#pragma once

#include <cstdint>

#include "control/request_state.h"

// Rewrites `path` into its full form. Sets RequestState's pathNotFound when the
// directory part does not exist and clears wholeDirectory when the last component is a
// file or wild-card name; never the reverse. A result that would not fit the buffer is
// refused: the text keeps only its drive and colon, and pathNotFound is set. The result
// value carries nothing.
int normalizePath(char* path);

// The directory test of normalizePath on a text that already begins with a drive,
// colon and backslash: the directory part brought into DOS's form, the leaf kept when
// it is not a directory. The drive's current directory is the same afterwards.
void resolveDirectory(char* path);

// Splits a trailing version specifier ([n], [.] or [*]) off `path` and records it in
// RequestState's versionMode and versionNumber ('.' when there is none). 0 on success,
// 1 when the specifier is malformed; the specifier is cut off in either case.
int parseVersionSpec(char* path, int allowNumbers);

// Whether two full-form paths name the same file once DOS has resolved them: letters
// upper-cased and every name cut to 8.3, as the driver is handed them ("E:\A.DATX" is
// "E:\A.DAT").
bool sameDosFile(const char* a, const char* b);

// The accent folding DOS applies to file names (code page 437).
uint8_t foldAccent(uint8_t character);
