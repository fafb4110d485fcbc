#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/langtool/commands.h"

namespace langtool {

void complain(const std::string& text) {
    std::cerr << "langtool: " << text << '\n';
}

std::optional<std::string> readHostFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        complain(path + ": no such file");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char chunk[4096];
    while (in.read(chunk, sizeof chunk), in.gcount() > 0)
        bytes.append(chunk, static_cast<size_t>(in.gcount()));
    if (in.bad() || !in.is_open()) {
        complain(path + ": cannot be read");
        return std::nullopt;
    }
    return bytes;
}

}  // namespace langtool
