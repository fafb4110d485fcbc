// What a command prints, for the harnesses that run voltool's commands: standard output
// (written with stdio and with std::cout) in a memory file for the run, standard error
// (std::cerr, where voltool complains) in a string.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "fuzz/fuzz_check.h"

namespace fuzzing {

class CapturedOutput {
  public:
    CapturedOutput() : fd_(::memfd_create("fuzz-output", MFD_CLOEXEC)) {
        FUZZ_CHECK(fd_ >= 0, "no memory file for standard output");
    }
    ~CapturedOutput() { ::close(fd_); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // `run`'s result, what it printed on standard output in `out`, on standard error in `err`.
    template <class Run>
    int run(Run run, std::string& out, std::string& err) {
        std::fflush(stdout);
        std::cout.flush();
        const int saved = ::dup(1);
        // The file's offset is the descriptor's, shared with standard output: back to 0.
        FUZZ_CHECK(
            ::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0 && ::dup2(fd_, 1) == 1,
            "standard output");
        std::ostringstream errors, output;
        std::streambuf* shownErr = std::cerr.rdbuf(errors.rdbuf());
        std::streambuf* shownOut = std::cout.rdbuf(output.rdbuf());
        const int code = run();
        std::cerr.rdbuf(shownErr);
        std::cout.rdbuf(shownOut);
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
        std::string written(static_cast<size_t>(::lseek(fd_, 0, SEEK_END)), '\0');
        FUZZ_CHECK(
            ::pread(fd_, written.data(), written.size(), 0) == static_cast<ssize_t>(written.size()),
            "standard output read back");
        // A command writes with one of them, never both.
        out = output.str() + written;
        err = errors.str();
        return code;
    }

  private:
    int fd_;
};

}  // namespace fuzzing
