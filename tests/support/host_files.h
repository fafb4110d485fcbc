// Host files and host commands for tests that run the built executables.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// The built executables.
inline const std::string kBuiltProgram = UTIL_BINARY_DIR "/util7d40";
inline const std::string kBuiltVoltool = UTIL_BINARY_DIR "/voltool";
inline const std::string kBuiltLangtool = UTIL_BINARY_DIR "/langtool";

// Straight through the system calls: the fuzz harnesses write and read host files for
// every input, and a file stream's set-up costs more than the bytes. A file that cannot
// be opened reads as empty, or is not written.
inline std::string readHostFile(const std::filesystem::path& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char chunk[8192];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<size_t>(n));
    ::close(fd);
    return bytes;
}

inline void writeHostFile(const std::filesystem::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return;
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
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
