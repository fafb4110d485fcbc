// What the harnesses share: a broken promise ends the run (libFuzzer keeps the input).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzing {

[[noreturn]] inline void broken(const char* what, const std::string& detail, const char* file,
                                int line) {
    std::fprintf(stderr, "%s:%d: %s\n%s\n", file, line, what, detail.c_str());
    std::abort();
}

}  // namespace fuzzing

// Checks a promise of the code under test; `detail` says what was seen.
#define FUZZ_CHECK(condition, detail) \
    ((condition) ? (void)0 : fuzzing::broken(#condition, (detail), __FILE__, __LINE__))
