// A fresh emulated PC per test: output captured, the program's end thrown as
// pc::ProgramExit instead of ending the test process.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "pc/machine.h"

namespace testing_support {

inline pc::Machine& bootTestMachine(pc::MachineConfig config = {}) {
    config.captureOutput = true;
    config.exitThrows = true;
    return pc::bootMachine(config);
}

// A temporary host directory, removed at the end of the test; under `parent` when given.
class TempDir {
  public:
    explicit TempDir(const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
        std::string tmpl = (parent / "util7d40-XXXXXX").string();
        char* made = ::mkdtemp(tmpl.data());
        if (!made) std::abort();
        path_ = made;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace testing_support
