// Reads a language file as the /nls switch would and reports, with the file's line
// numbers, every line whose text would be cut or moved and everything that makes the
// switch refuse the file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>

#include "messages/language_file.h"
#include "tools/langtool/commands.h"
#include "tools/langtool/exit_codes.h"
#include "tools/langtool/language_lines.h"

namespace langtool {

namespace {

class Report {
  public:
    explicit Report(std::string file) : file_(std::move(file)) {}
    void at(int line, const std::string& text) { say(file_ + ":" + std::to_string(line), text); }
    void whole(const std::string& text) { say(file_, text); }
    // Something the switch takes as it is, which may still not be what was meant.
    void warn(int line, const std::string& text) {
        std::cout << file_ << ":" << line << ": warning: " << text << '\n';
    }
    int problems() const { return problems_; }

  private:
    void say(const std::string& where, const std::string& text) {
        std::cout << where << ": " << text << '\n';
        ++problems_;
    }
    std::string file_;
    int problems_ = 0;
};

// What the switch counts as the line's length: the characters before the first zero.
size_t seenLength(const std::string& text) {
    return std::min(text.find('\0'), text.size());
}

// A message or option line: its line end and its length.
void checkTextLine(Report& report, const ReadLine& line, const std::string& what, int slotLength) {
    if (line.split) return;  // reported with its physical line
    const std::string& text = line.text;
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) {
        report.at(line.fileLine, !text.empty() && text.back() == '\n'
                                     ? what + " ends in LF without CR: its last character is lost"
                                     : what + " has no line end: its last two characters are lost");
    }
    const size_t seen = seenLength(text);
    if (seen < text.size()) {
        // The switch measures the line up to the zero byte and takes the two characters
        // before it for the line end.
        report.at(line.fileLine, what + " holds a zero byte after " + std::to_string(seen) +
                                     " characters: the text ends there and its last two "
                                     "characters are lost");
    }
    const size_t length = seen < 2 ? 0 : seen - 2;
    const size_t room = static_cast<size_t>(slotLength - 1);
    if (length > room) {
        report.at(line.fileLine, what + " has " + std::to_string(length) +
                                     " characters; only the first " + std::to_string(room) +
                                     " are kept");
    }
}

// The message slots as the switch forms them in its line buffer, left-overs included:
// none may hold a marker that a later search would find there.
class MessageSlots {
  public:
    MessageSlots() { std::memset(buffer_, ' ', sizeof buffer_); }
    bool holdsMarker(const std::string& text) {
        std::memcpy(buffer_, text.data(), text.size());
        buffer_[text.size()] = 0;
        cutToSlot(buffer_, kMessageSlotSize);
        return ::holdsMarker(buffer_, kMessageSlotSize) != 0;
    }

  private:
    char buffer_[kLineBufferSize];
};

constexpr const char* kRefused = "; the program refuses the file";

// Why an answer letter cannot be typed ("" when it can), by the switch's own rule.
std::string untypeable(char letter) {
    if (usableAnswerLetters(letter, letter == 'A' ? 'B' : 'A')) return {};
    if (letter >= 'a' && letter <= 'z')
        return std::string(" ") + letter +
               " is a small letter: keys are compared as capitals, so it can never be typed";
    char code[8];
    std::snprintf(code, sizeof code, "%02Xh", static_cast<unsigned char>(letter));
    return std::string(" (byte ") + code +
           ") is a blank or a control character: it cannot be typed";
}

void checkLetter(Report& report, int fileLine, char letter, const char* which) {
    const std::string why = untypeable(letter);
    if (!why.empty()) report.at(fileLine, std::string("the ") + which + " letter" + why + kRefused);
}

void checkResponseLine(Report& report, const ReadLine& line) {
    const size_t seen = seenLength(line.text);
    if (seen < size_t{kShortestResponseLine}) {
        report.at(line.fileLine, "the answer line has " + std::to_string(seen) +
                                     " characters; the letters are its characters 47 to 58, "
                                     "and the program refuses a shorter line");
        return;
    }
    const char yes = line.text[kResponseLettersAt + kYesLetterOffset];
    const char no = line.text[kResponseLettersAt + kNoLetterOffset];
    checkLetter(report, line.fileLine, yes, "Yes");
    checkLetter(report, line.fileLine, no, "No");
    if (yes == no) {
        report.at(line.fileLine, std::string("the Yes and the No letter are both ") + yes +
                                     ": no answer is Yes" + kRefused);
    }
}

// A byte that no code page 437 text holds: a control character other than the line
// end, or the start of a UTF-8 sequence (a file saved from a UTF-8 editor without the
// conversion). Each line's first is named, with its position from 1.
void checkTextBytes(Report& report, const std::string& bytes) {
    int fileLine = 1;
    for (size_t i = 0, lineStart = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= ' ' && c < 0x7F) continue;  // printable ASCII, the bulk of any file
        if (c == '\n') {
            ++fileLine, lineStart = i + 1;
            continue;
        }
        const size_t column = i - lineStart + 1;
        size_t follow = c >= 0xC2 && c <= 0xDF   ? 1
                        : c >= 0xE0 && c <= 0xEF ? 2
                        : c >= 0xF0 && c <= 0xF4 ? 3
                                                 : 0;
        bool utf8 = follow > 0 && i + follow < bytes.size();
        for (size_t k = 1; utf8 && k <= follow; ++k)
            utf8 = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        if (utf8) {
            report.at(fileLine, "byte " + std::to_string(column) + " begins the UTF-8 character " +
                                    bytes.substr(i, follow + 1) +
                                    ", not code page 437 text: convert the file with iconv "
                                    "-f UTF-8 -t CP437");
        } else if ((c < ' ' && c != '\r' && c != '\t') || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02Xh", c);
            report.at(fileLine, "byte " + std::to_string(column) + " is the control character " +
                                    hex + ", not code page 437 text");
        } else {
            continue;
        }
        // Named: the rest of the line is passed over, on to the next.
        i = bytes.find('\n', i);
        if (i == std::string::npos) return;
        ++fileLine, lineStart = i + 1;
    }
}

// A pop-up is as wide as its longest option name: a translation that makes one wider
// than the original may reach past the screen's edge where it opens.
void checkPopupWidths(Report& report, const std::vector<ReadLine>& lines) {
    constexpr int kOptionsAPopup = 3;
    for (int first = 0; first < kOptionCount; first += kOptionsAPopup) {
        size_t width = 0, original = 0;
        for (int k = first; k < first + kOptionsAPopup; ++k) {
            const size_t index = size_t(kFirstOptionLine + k - 1);
            if (index >= lines.size()) return;
            const size_t seen = seenLength(lines[index].text);
            width = std::max(width, std::min(seen < 2 ? 0 : seen - 2, size_t{kOptionSlotSize - 1}));
            original = std::max(original, std::strlen(optionName(k)));
        }
        if (width > original) {
            report.warn(lines[size_t(kFirstOptionLine + first - 1)].fileLine,
                        "the pop-up of option names " + std::to_string(first) + " to " +
                            std::to_string(first + kOptionsAPopup - 1) + " is " +
                            std::to_string(width) + " characters wide, wider than the original " +
                            std::to_string(original));
        }
    }
}

}  // namespace

int checkCommand(const std::string& languageFile) {
    std::optional<std::string> bytes = readHostFile(languageFile);
    if (!bytes) return kFileError;
    const std::vector<ReadLine> lines = readLines(*bytes);
    Report report(languageFile);
    checkTextBytes(report, *bytes);
    checkPopupWidths(report, lines);

    std::set<int> splitLines;
    for (const ReadLine& line : lines) {
        if (!line.split || !splitLines.insert(line.fileLine).second) continue;
        size_t length = 0, pieces = 0;
        for (const ReadLine& piece : lines) {
            if (piece.fileLine != line.fileLine) continue;
            length += piece.text.size();
            ++pieces;
        }
        report.at(line.fileLine, std::to_string(length) +
                                     " characters with the line end, more than 99: it is read as " +
                                     std::to_string(pieces) +
                                     " lines, and every later line moves down" + kRefused);
    }

    const std::string marker(messageMarker(), kMessageMarkerLength);
    if (lines.empty() || lines[0].text.compare(0, marker.size(), marker) != 0) {
        report.at(1, "does not begin with " + marker + ": the program refuses the file");
    }
    MessageSlots messageSlots;
    for (size_t i = 1; i < lines.size() && i < size_t{kLanguageFileLines}; ++i) {
        const int number = static_cast<int>(i) + 1;  // as the switch counts lines
        const ReadLine& line = lines[i];
        if (number < kFirstMessageLine + kMessageCount) {
            const std::string what = "message " + std::to_string(number - kFirstMessageLine);
            checkTextLine(report, line, what, kMessageSlotSize);
            if (messageSlots.holdsMarker(line.text)) {
                report.at(line.fileLine,
                          what + " holds a marker text: the program refuses the file");
            }
        } else if (number >= kFirstOptionLine && number < kFirstOptionLine + kOptionCount) {
            checkTextLine(report, line, "option name " + std::to_string(number - kFirstOptionLine),
                          kOptionSlotSize);
        } else if (number == kResponseLine) {
            checkResponseLine(report, line);
        }
    }
    if (lines.size() < size_t{kLanguageFileLines}) {
        report.whole(std::to_string(lines.size()) +
                     " lines as the program reads them; it needs 87 and refuses a shorter file");
    }
    if (report.problems() != 0) return kProblems;
    std::cout << languageFile << ": every line fits\n";
    return kOk;
}

}  // namespace langtool
