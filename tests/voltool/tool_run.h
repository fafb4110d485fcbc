// Running the built voltool and shell commands from a test: output, exit codes, and
// the records of an image for tests that damage one on purpose.
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/host_files.h"
#include "volume/format.h"

namespace voltool_test {

using Outcome = testing_support::CommandOutcome;

enum Code {
    kOk = 0,
    kRefused = 1,
    kUsage = 2,
    kTornTail = 3,
    kCorrupt = 4,
    kIo = 5,
    kUnfinished = 6,
    kErasedAfterSeal = 7,
    kRepaired = 8,
    kIncomplete = 9
};

// The helpers of every test that runs the built executables, by short names.
inline constexpr auto& slurp = testing_support::readHostFile;
inline constexpr auto& spit = testing_support::writeHostFile;
inline constexpr auto& quote = testing_support::shellQuoted;

// The shell command that runs the built voltool with `args`.
inline std::string toolCommand(const std::vector<std::string>& args) {
    std::string command = quote(testing_support::kBuiltVoltool);
    for (const auto& a : args) command += " " + quote(a);
    return command;
}

// Runs a shell command, its output captured through files in `scratch`.
inline Outcome runShell(std::string command, const std::filesystem::path& scratch) {
    auto out = scratch / "stdout", err = scratch / "stderr";
    // Nothing of an earlier command is read back when this one's redirection fails.
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    command += " >" + quote(out.string()) + " 2>" + quote(err.string());
    int status = std::system(command.c_str());
    Outcome r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

// The example blocks of voltool(1) as shell lines, each running the built voltool.
inline std::vector<std::string> manualExamples() {
    std::ifstream page(UTIL_SOURCE_DIR "/docs/man/voltool.1");
    std::vector<std::string> scripts;
    std::string line;
    bool inExample = false;
    while (std::getline(page, line)) {
        if (line == ".EE") inExample = false;
        if (inExample) {
            for (auto [from, to] : {std::pair{"\\-", "-"}, {"\\e", "\\"}})
                for (size_t at; (at = line.find(from)) != std::string::npos;)
                    line.replace(at, std::string(from).size(), to);
            scripts.back() += line + "\n";
        }
        if (line == ".EX") {
            inExample = true;
            scripts.push_back("set -e; voltool() { " + quote(testing_support::kBuiltVoltool) +
                              " \"$@\"; }\n");
        }
    }
    return scripts;
}

// Offsets of the records of an image, with their types.
inline std::vector<std::pair<size_t, uint16_t>> recordsOf(const std::string& image) {
    std::vector<std::pair<size_t, uint16_t>> out;
    for (size_t at = 0; at + 40 <= image.size();) {
        auto u16 = [&](size_t i) {
            return static_cast<uint16_t>(uint8_t(image[i]) | uint8_t(image[i + 1]) << 8);
        };
        uint32_t length = u16(at + 16) | uint32_t{u16(at + 18)} << 16;
        out.emplace_back(at, u16(at + 28));
        at += 40 + length;
    }
    return out;
}

// The offsets of a given type of record in an image.
inline std::vector<size_t> offsetsOf(const std::string& image, volume::RecordType type) {
    std::vector<size_t> out;
    for (auto [offset, t] : recordsOf(image))
        if (t == static_cast<uint16_t>(type)) out.push_back(offset);
    return out;
}

}  // namespace voltool_test
