// A language file in the layout the /nls switch reads, CR LF after every line: the
// marker line, the 64 messages, two free lines, the 18 option names, a free line and
// the response line. Translating with it gives back the texts it was exported from.
#include <cerrno>
#include <cstdio>
#include <iostream>

#include "messages/language_file.h"
#include "tools/langtool/commands.h"
#include "tools/langtool/exit_codes.h"
#include "tools/langtool/program_catalogue.h"

namespace langtool {

namespace {

constexpr const char* kLineEnd = "\r\n";

// A line end inside a text would end its line early and move every later line.
bool holdsLineEnd(const std::string& text) {
    return text.find('\n') != std::string::npos;
}

std::string languageFile(const ProgramCatalogue& catalogue) {
    std::string out = std::string(messageMarker(), kMessageMarkerLength) + kLineEnd;
    for (const std::string& message : catalogue.messages) out += message + kLineEnd;
    out += "--- Lines 68 to 85: the option names of the pop-ups, at most 24 characters each;";
    out += kLineEnd;
    out += "--- keep them as short as the originals. The first letter chooses an option.";
    out += kLineEnd;
    for (const std::string& option : catalogue.options) out += option + kLineEnd;
    out += "--- Next line: the Yes letter is its character 55, the No letter character 57.";
    out += kLineEnd;
    // The letters end in a CR of their own, which with the LF ends the line.
    out += std::string(responseMarker(), kResponseMarkerLength) + catalogue.letters;
    out += catalogue.letters.back() == '\r' ? "\n" : kLineEnd;
    return out;
}

}  // namespace

int exportCommand(const std::string& program, const std::string& target) {
    std::optional<std::string> bytes = readHostFile(program);
    if (!bytes) return kFileError;
    std::string error;
    std::optional<ProgramCatalogue> catalogue = readCatalogue(*bytes, error);
    if (!catalogue) {
        complain(program + ": " + error);
        return kNoCatalogue;
    }
    for (int k = 0; k < kMessageCount; ++k) {
        if (holdsLineEnd(catalogue->messages[k])) {
            complain(program + ": message " + std::to_string(k) + " holds a line end");
            return kNoCatalogue;
        }
    }
    for (int k = 0; k < kOptionCount; ++k) {
        if (holdsLineEnd(catalogue->options[k])) {
            complain(program + ": option name " + std::to_string(k) + " holds a line end");
            return kNoCatalogue;
        }
    }
    if (holdsLineEnd(catalogue->letters) || catalogue->letters.find('\0') != std::string::npos) {
        complain(program + ": the answer letters hold a line end or a zero byte");
        return kNoCatalogue;
    }

    const std::string text = languageFile(*catalogue);
    if (target == "-") {
        std::cout << text << std::flush;
        return std::cout.good() ? kOk : kFileError;
    }
    // "x": never over a file that is there, which may be someone's translation.
    std::FILE* out = std::fopen(target.c_str(), "wbx");
    if (out == nullptr) {
        complain(target + (errno == EEXIST ? ": exists already; remove it or name another file"
                                           : ": cannot be created"));
        return kFileError;
    }
    bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    written = std::fclose(out) == 0 && written;
    if (!written) {
        complain(target + ": cannot be written");
        return kFileError;
    }
    return kOk;
}

}  // namespace langtool
