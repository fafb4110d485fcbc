// The /nls switch run inside the test on a machine whose drives are a temporary
// directory: a small program file holding the catalogue's blocks where a test puts them,
// and a language file built line by line.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "control/program.h"
#include "messages/catalogue.h"
#include "pc/machine.h"
#include "platform/startup.h"
#include "support/host_files.h"
#include "support/test_machine.h"

namespace translation_testing {

namespace fs = std::filesystem;

constexpr size_t kMessageBlockBytes = 24 + size_t{kMessageCount} * kMessageSlotSize;
constexpr size_t kOptionBlockBytes = 23 + size_t{kOptionCount} * kOptionSlotSize;
constexpr size_t kResponseBlockBytes = kResponseMarkerLength + kResponseLetterCount;

using testing_support::readHostFile;
using testing_support::writeHostFile;

// A program file of `size` filler bytes with the message and option blocks at
// `messageAt` and the response block at `responseAt`, as the built program holds them.
struct ProgramImage {
    std::string bytes;
    size_t messageSlots = 0, optionSlots = 0, letters = 0;

    ProgramImage(size_t size, size_t messageAt, size_t responseAt) : bytes(size, 'x') {
        bytes.replace(messageAt, kMessageBlockBytes + kOptionBlockBytes, messageMarker(),
                      kMessageBlockBytes + kOptionBlockBytes);
        bytes.replace(responseAt, kResponseBlockBytes, responseMarker(), kResponseBlockBytes);
        bytes.resize(size, 'x');
        messageSlots = messageAt + 24;
        optionSlots = messageSlots + size_t{kMessageCount} * kMessageSlotSize + 23;
        letters = responseAt + kResponseMarkerLength;
    }
    std::string messageSlot(const std::string& file, int k) const {
        return file.substr(messageSlots + size_t(k) * kMessageSlotSize, kMessageSlotSize);
    }
    std::string optionSlot(const std::string& file, int k) const {
        return file.substr(optionSlots + size_t(k) * kOptionSlotSize, kOptionSlotSize);
    }
};

// The text of a slot: up to its first zero.
inline std::string textOf(const std::string& slot) {
    return slot.substr(0, slot.find('\0'));
}

// The lines of a language file, without their line ends: the marker line, the messages,
// two free lines, the option names, one free line and the response line.
struct LanguageLines {
    std::vector<std::string> lines;

    // The built-in texts, each changed by `change`.
    explicit LanguageLines(std::string (*change)(const std::string&) = nullptr) {
        auto changed = [change](const std::string& s) { return change ? change(s) : s; };
        lines.push_back(std::string(messageMarker(), kMessageMarkerLength));
        for (int k = 0; k < kMessageCount; ++k) lines.push_back(changed(messageText(k)));
        lines.push_back("free line 66");
        lines.push_back("free line 67");
        for (int k = 0; k < kOptionCount; ++k) lines.push_back(changed(optionName(k)));
        lines.push_back("free line 86");
        lines.push_back(std::string(responseMarker(), kResponseMarkerLength) + "Q-S-C-A-J-E");
    }
    std::string& message(int k) { return lines[size_t(1 + k)]; }
    std::string& option(int k) { return lines[size_t(67 + k)]; }
    std::string& response() { return lines[86]; }
    // The file: every line ends in CR LF.
    std::string file() const {
        std::string out;
        for (const std::string& line : lines) out += line + "\r\n";
        return out;
    }
};

// A translated text as the tests write it: recognisable and no longer than the original.
inline std::string marked(const std::string& text) {
    return text.empty() ? text : "#" + text.substr(1);
}

struct Outcome {
    int code = -1;  // -1: the run returned instead of ending the program
    std::string out;
};

// The program started as DOS starts it, with `arguments` after argument 0. The
// machine: C: the test's directory (current, under `parent` when given), the program
// file in its bin/ folder on P:, the machine changed by `adjust`.
class TranslationTest : public testing::Test {
  protected:
    explicit TranslationTest(const fs::path& parent = fs::temp_directory_path()) : dir(parent) {}
    const fs::path& program() const { return program_; }
    void SetUp() override { fs::create_directory(dir.path() / "bin"); }

    pc::MachineConfig machine() const {
        pc::MachineConfig config;
        config.hostDrives = {{'C', dir.path().string()}};
        config.programFile = program().string();
        return config;
    }

    Outcome start(std::vector<std::string> arguments, pc::MachineConfig config) {
        pc::Machine& m = testing_support::bootTestMachine(config);
        arguments.insert(arguments.begin(), program().string());
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        Outcome outcome;
        try {
            outcome.code =
                platform::startProgram(static_cast<int>(arguments.size()), argv.data(), runProgram);
            outcome.code = -1;
        } catch (const pc::ProgramExit& e) {
            outcome.code = e.code;
        }
        outcome.out = m.capturedOut;
        return outcome;
    }
    // `/nls LANG.TXT` with `language` in the current directory.
    Outcome translate(const std::string& language) { return translate(language, machine()); }
    Outcome translate(const std::string& language, pc::MachineConfig config) {
        writeHostFile(languageFile(), language);
        return translateAsWritten(config);
    }
    // `/nls LANG.TXT` with the language file as it is.
    Outcome translateAsWritten(pc::MachineConfig config) {
        return start({"/nls", "LANG.TXT"}, config);
    }
    const fs::path& languageFile() const { return languageFile_; }

    testing_support::TempDir dir;

  private:
    const fs::path program_ = dir.path() / "bin" / "util7d40";
    const fs::path languageFile_ = dir.path() / "lang.txt";
};

}  // namespace translation_testing
