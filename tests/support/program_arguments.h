// Arguments as the start-up code hands them to runProgram: writable strings, the
// program's path first, and a null pointer after the last.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace testing_support {

class ProgramArguments {
  public:
    ProgramArguments(std::initializer_list<const char*> words)
        : ProgramArguments(std::vector<const char*>(words)) {}
    explicit ProgramArguments(const std::vector<const char*>& words) {
        for (const char* w : words) storage_.emplace_back(w, w + std::strlen(w) + 1);
        for (auto& s : storage_) pointers_.push_back(s.data());
        pointers_.push_back(nullptr);
    }
    int count() const { return static_cast<int>(storage_.size()); }
    char** words() { return pointers_.data(); }
    // The word as it is now (the program may have changed it in place).
    std::string operator[](int i) const { return storage_[static_cast<size_t>(i)].data(); }

  private:
    std::vector<std::vector<char>> storage_;
    std::vector<char*> pointers_;
};

}  // namespace testing_support
