#include "tools/voltool/command_line.h"

#include <algorithm>

namespace voltool {

bool Invocation::has(std::string_view option) const {
    return std::any_of(options_.begin(), options_.end(),
                       [&](const auto& o) { return o.first == option; });
}

std::optional<std::string> Invocation::value(std::string_view option) const {
    for (auto it = options_.rbegin(); it != options_.rend(); ++it)
        if (it->first == option) return it->second;
    return std::nullopt;
}

void Invocation::set(std::string_view option, std::string value) {
    options_.emplace_back(std::string(option), std::move(value));
}

namespace {

bool isHelp(const std::string& word) {
    return word == "--help" || word == "-h";
}

class Parser {
  public:
    Parser(const CommandLineSpec& spec, std::span<const std::string> words, Invocation& out,
           std::string& why)
        : spec_(spec), words_(words), out_(out), why_(why) {}

    bool run() {
        bool optionsEnd = false;
        for (next_ = 0; next_ < words_.size();) {
            const std::string& word = words_[next_++];
            if (optionsEnd || word == "-" || word.empty() || word[0] != '-') {
                out_.operands.push_back(word);
            } else if (word == "--") {
                optionsEnd = true;
            } else if (word[1] == '-') {
                if (!longOption(word)) return false;
            } else if (!letters(word)) {
                return false;
            }
        }
        return operandCount();
    }

  private:
    const OptionSpec* named(std::string_view name) const {
        for (const OptionSpec& o : spec_.options)
            if (name == o.name) return &o;
        return nullptr;
    }
    const OptionSpec* lettered(char letter) const {
        for (const OptionSpec& o : spec_.options)
            if (o.letter == letter) return &o;
        return nullptr;
    }

    bool wrong(std::string text) {
        why_ = std::move(text);
        return false;
    }

    // The value of `option`: the rest of the word, or else the next word whatever it is.
    bool take(const OptionSpec& option, const std::string& shown,
              std::optional<std::string> attached) {
        if (!option.value) {
            if (attached) return wrong(shown + " takes no value");
            out_.set(option.name, "");
            return true;
        }
        if (!attached) {
            if (next_ == words_.size())
                return wrong(shown + " needs a value: " + option.value + ", " + option.says);
            attached = words_[next_++];
        }
        out_.set(option.name, *attached);
        return true;
    }

    bool longOption(const std::string& word) {
        size_t equals = word.find('=');
        std::string name = word.substr(2, equals == std::string::npos ? equals : equals - 2);
        const OptionSpec* option = named(name);
        if (!option) return wrong("unknown option --" + name);
        std::optional<std::string> attached;
        if (equals != std::string::npos) attached = word.substr(equals + 1);
        return take(*option, "--" + name, attached);
    }

    // -f, -fq (flags together), -w 3 or -w3 (a value, the rest of the word).
    bool letters(const std::string& word) {
        for (size_t i = 1; i < word.size(); ++i) {
            const OptionSpec* option = lettered(word[i]);
            std::string shown = std::string("-") + word[i];
            if (!option) return wrong("unknown option " + shown);
            if (option->value) {
                std::optional<std::string> attached;
                if (i + 1 < word.size()) attached = word.substr(i + 1);
                return take(*option, shown, attached);
            }
            out_.set(option->name, "");
        }
        return true;
    }

    bool operandCount() {
        size_t n = out_.operands.size();
        if (n >= spec_.minOperands && n <= spec_.maxOperands) return true;
        if (n > spec_.maxOperands) return wrong("unexpected " + out_.operands[spec_.maxOperands]);
        return wrong(n == 0 ? std::string("operands are missing")
                            : "an operand is missing after " + out_.operands.back());
    }

    const CommandLineSpec& spec_;
    std::span<const std::string> words_;
    Invocation& out_;
    std::string& why_;
    size_t next_ = 0;
};

}  // namespace

Parsed parseCommandLine(const CommandLineSpec& spec, std::span<const std::string> words,
                        Invocation& out, std::string& why) {
    out = Invocation{};
    // --help wins wherever it stands among the options, even after a mistake, so that
    // it always answers and never runs the command.
    for (const std::string& word : words) {
        if (word == "--") break;
        if (isHelp(word)) return Parsed::Help;
    }
    return Parser(spec, words, out, why).run() ? Parsed::Run : Parsed::Wrong;
}

std::string describeOptions(std::span<const OptionSpec> options) {
    std::string out;
    for (const OptionSpec& o : options) {
        std::string head = "  ";
        head += o.letter ? std::string("-") + o.letter + ", " : std::string("    ");
        head += std::string("--") + o.name;
        if (o.value) head += std::string(" ") + o.value;
        if (head.size() < 26)
            head.resize(26, ' ');
        else
            head += "  ";
        out += head + o.says + "\n";
    }
    return out;
}

}  // namespace voltool
