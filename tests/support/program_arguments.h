// Arguments as the start-up code hands them to runProgram: writable strings, the
// program's path first.
#pragma once

#include <cstring>
#include <vector>

namespace testing_support {

class ProgramArguments {
  public:
    explicit ProgramArguments(const std::vector<const char*>& words) {
        for (const char* w : words) storage_.emplace_back(w, w + std::strlen(w) + 1);
        for (auto& s : storage_) pointers_.push_back(s.data());
    }
    int count() const { return static_cast<int>(storage_.size()); }
    char** words() { return pointers_.data(); }

  private:
    std::vector<std::vector<char>> storage_;
    std::vector<char*> pointers_;
};

}  // namespace testing_support
