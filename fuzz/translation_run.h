// The /nls switch run by a harness: the tests' translation fixture on a file system in
// memory, made once, with what langtool prints kept from the terminal.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

#include "fuzz/memory_directory.h"
#include "messages/translation_fixture.h"

namespace fuzzing {

// The program file the harnesses translate: the catalogue's blocks where a built program
// may hold them, in a file small enough to write again for every input.
constexpr size_t kProgramSize = 7000, kMessagesAt = 300, kResponseAt = 6000;

class TranslationRun : public translation_testing::TranslationTest {
  public:
    TranslationRun() : TranslationTest(memoryDirectory()) { SetUp(); }
    void TestBody() override {}
    using TranslationTest::languageFile;
    using TranslationTest::machine;
    using TranslationTest::program;
    using TranslationTest::translateAsWritten;
};

// What `run` writes on standard output and standard error, kept from the terminal, and
// what it returns.
template <typename Run>
int quietly(Run run, std::string& printed) {
    std::ostringstream out;
    std::streambuf* shownOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* shownErr = std::cerr.rdbuf(out.rdbuf());
    const int code = run();
    std::cout.rdbuf(shownOut);
    std::cerr.rdbuf(shownErr);
    printed = out.str();
    return code;
}

}  // namespace fuzzing
