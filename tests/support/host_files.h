// Host files and host commands for tests that run the built executables.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

// The built executables.
inline const std::string kBuiltProgram = UTIL_BINARY_DIR "/util7d40";
inline const std::string kBuiltVoltool = UTIL_BINARY_DIR "/voltool";
inline const std::string kBuiltLangtool = UTIL_BINARY_DIR "/langtool";

// Read a chunk at a time: a character at a time costs much more under the sanitizers.
inline std::string readHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char chunk[4096];
    while (in.read(chunk, sizeof chunk), in.gcount() > 0)
        bytes.append(chunk, static_cast<size_t>(in.gcount()));
    return bytes;
}

inline void writeHostFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// `text` as one word for sh.
inline std::string shellQuoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct CommandOutcome {
    int code = -1;
    std::string out, err;
};

// Runs `words` (quoted for sh) in `directory`, standard output and error kept in files
// there.
inline CommandOutcome runCommandIn(const std::filesystem::path& directory,
                                   const std::vector<std::string>& words) {
    std::string command = "cd " + shellQuoted(directory.string()) + " &&";
    for (const std::string& w : words) command += " " + shellQuoted(w);
    const auto out = directory / ".out", err = directory / ".err";
    command += " </dev/null >" + shellQuoted(out.string()) + " 2>" + shellQuoted(err.string());
    int status = std::system(command.c_str());
    CommandOutcome r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readHostFile(out);
    r.err = readHostFile(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

}  // namespace testing_support
