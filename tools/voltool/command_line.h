// A command's words parsed by its own small table of options, one way for every command:
// options anywhere among the operands, --name=value or --name value, -x and bundled -xy,
// "--" ending the options, "-" alone an operand (standard input or output).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace voltool {

struct OptionSpec {
    const char* name;             // the long name, without "--"
    char letter = 0;              // a short name, or 0
    const char* value = nullptr;  // the value's name in --help (SIZE, SECONDS); null: a flag
    const char* says = "";        // one line of --help, also told when the value is missing
};

// The options that several commands share.
inline constexpr OptionSpec kWaitOption{"wait", 0, "SECONDS",
                                        "wait so long for an image another program holds "
                                        "(5 by default)"};
inline constexpr OptionSpec kQuietOption{"quiet", 'q', nullptr, "no progress line on a terminal"};

// The options and operands of a command as given; an option given twice keeps its last
// value.
class Invocation {
  public:
    std::vector<std::string> operands;

    bool has(std::string_view option) const;
    // The value of an option that takes one, when it was given.
    std::optional<std::string> value(std::string_view option) const;
    void set(std::string_view option, std::string value);

  private:
    std::vector<std::pair<std::string, std::string>> options_;
};

struct CommandLineSpec {
    std::span<const OptionSpec> options;
    size_t minOperands = 0, maxOperands = 0;
};

enum class Parsed {
    Run,   // `out` holds the command line
    Help,  // --help or -h was given (before any "--")
    Wrong  // `why` says what is wrong, naming the word
};

// Parses the words after a command's name by `spec`. A word that begins with '-' (but
// "-" alone) before "--" is an option: one `spec` does not know is wrong, so that it is
// never taken for a file to create.
Parsed parseCommandLine(const CommandLineSpec& spec, std::span<const std::string> words,
                        Invocation& out, std::string& why);

// The lines of --help that list `options`, one an option.
std::string describeOptions(std::span<const OptionSpec> options);

}  // namespace voltool
