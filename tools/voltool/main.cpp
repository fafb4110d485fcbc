// voltool: makes, fills, reads and checks optical volume images on the host.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "common/sizes.h"
#include "tools/voltool/commands/commands.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/session.h"

namespace {

// The one list of commands: main looks names up in it and usage() prints it in this order, so a
// command left out can be neither run nor shown.
const voltool::Command* const kCommands[] = {
    &voltool::kCreateCommand,     &voltool::kInitCommand,   &voltool::kPutCommand,
    &voltool::kIncompleteCommand, &voltool::kGetCommand,    &voltool::kMkdirCommand,
    &voltool::kShareCommand,      &voltool::kEraseCommand,  &voltool::kListCommand,
    &voltool::kCheckCommand,      &voltool::kRepairCommand, &voltool::kLogCommand,
    &voltool::kSealCommand,       &voltool::kVerifyCommand, &voltool::kExportCommand,
    &voltool::kImportCommand,     &voltool::kMountCommand,  &voltool::kUmountCommand,
};

// The caller picks the stream: standard output when help was asked for, standard error when the
// command line was wrong.
void usage(std::ostream& out) {
    out << "usage: voltool [--wait SECONDS] COMMAND [OPTIONS] ...\n"
           "       voltool COMMAND --help   (that command's options)\n";
    for (const voltool::Command* c : kCommands)
        out << "  voltool " << voltool::synopsis(*c) << "\n      " << c->summary << '\n';
    out << "exit codes: 0 ok, 1 refused, 2 usage, 3 torn tail, 4 corrupt, 5 I/O error,\n"
           "            6 erasure unfinished, 7 erased after the seal, 8 repaired (cut),\n"
           "            9 incomplete version copied (get)\n";
}

void commandUsage(const voltool::Command& c, std::ostream& out) {
    out << "usage: voltool " << voltool::synopsis(c) << '\n' << c.summary << '\n';
    if (!c.line.options.empty()) out << "options:\n" << voltool::describeOptions(c.line.options);
    out << "  -h, --help              this text\n";
}

// --wait's seconds, as the lock's wait; false (said) when they are no such thing.
bool takeWait(const std::string& text) {
    uint32_t ms = 0;
    // Nothing is set unless the text parses, so a refused value leaves the lock's wait as it was.
    if (!common::parseSeconds(text, ms)) {
        voltool::complain("--wait takes " + std::string(common::kSecondsForm) + ", not '" + text +
                          "'");
        return false;
    }
    voltool::setLockWait(std::chrono::milliseconds(ms));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    // The options before the command: --help and --version answer without running one.
    bool help = false, version = false;
    std::optional<std::string> wait;
    size_t at = 0;
    // Stops at the first word that is no option, which is the command's name; a lone "-" stops it
    // too and is then looked up as a command. Options after that belong to the command.
    for (; at < words.size() && words[at].starts_with("-") && words[at] != "-"; ++at) {
        const std::string& w = words[at];
        if (w == "--help" || w == "-h") {
            help = true;
        } else if (w == "--version") {
            version = true;
        } else if (w == "--wait" && at + 1 < words.size()) {
            // The following word is the value, whatever it looks like, and is passed over with it;
            // given twice, the last wait counts. As the very last word, --wait falls to the
            // refusal below.
            wait = words[++at];
        } else if (w.starts_with("--wait=")) {
            wait = w.substr(7);
        } else if (w == "--") {
            // The word after "--" is taken as the command even if it begins with a dash.
            ++at;
            break;
        } else {
            voltool::complain(w == "--wait" ? "--wait needs a value: SECONDS"
                                            : "unknown option " + w);
            usage(std::cerr);
            return voltool::kUsage;
        }
    }
    if (at == words.size()) {
        // A wait that is no number of seconds is said even without a command to run.
        if (!help && !version && wait && !takeWait(*wait)) return voltool::kUsage;
        // Help wins over the version when both are given; with neither, the missing command is an
        // error and the usage goes to standard error.
        if (help || !version) usage(help ? std::cout : std::cerr);
        if (!help && version) std::cout << "voltool " << UTIL_VERSION << '\n';
        return help || version ? voltool::kOk : voltool::kUsage;
    }
    const voltool::Command* command = nullptr;
    for (const voltool::Command* c : kCommands)
        if (words[at] == c->name) command = c;
    if (!command) {
        voltool::complain("unknown command " + words[at]);
        usage(std::cerr);
        return voltool::kUsage;
    }
    voltool::Invocation invocation;
    std::string why;
    // The words after the command's name, perhaps none. This is a view into `words`, which must
    // stay unchanged while it is used.
    std::span<const std::string> rest(words.begin() + static_cast<long>(at) + 1, words.end());
    voltool::Parsed parsed = voltool::parseCommandLine(command->line, rest, invocation, why);
    // Tested before Wrong, so --help ahead of the command succeeds even when the words after the
    // command do not parse.
    if (help || parsed == voltool::Parsed::Help) {
        commandUsage(*command, std::cout);
        return voltool::kOk;
    }
    if (parsed == voltool::Parsed::Wrong) {
        voltool::complain(std::string(command->name) + ": " + why);
        std::cerr << "usage: voltool " << voltool::synopsis(*command) << '\n';
        return voltool::kUsage;
    }
    // A wait given after the command replaces one given before it: with 5 before and 9 after, only
    // the 9 is parsed, and the 5 is not even checked.
    if (auto own = invocation.value("wait")) wait = own;
    if (wait && !takeWait(*wait)) return voltool::kUsage;
    return command->run(invocation);
}
