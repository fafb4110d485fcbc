#include "control/command_line.h"

#include <cstring>

#include "control/request_state.h"
#include "optical/paths.h"

namespace {

enum Command { kOpinit, kPromote, kVlist, kEradicate };

const char* const kCommandWords[kCommandCount] = {"OPINIT", "PROMOTE", "VLIST", "ERADICATE"};

constexpr int kLabelCharacters = kLabelSize - 1;

int unclearIndex = 0;

// The line is not a complete command: `index` is the argument that could not be taken
// (past the last one when a word is missing).
int notUnderstood(int index) {
    unclearIndex = index;
    return 0;
}

// The arguments with `last` the index of the last one; an argument exists when its
// index is at most `last`.
struct Arguments {
    char** text;
    int last;

    const char* at(int index) const { return index <= last ? text[index] : nullptr; }
    bool is(int index, const char* word) const {
        const char* argument = at(index);
        return argument && std::strcmp(argument, word) == 0;
    }
    // A path or label argument: present, not empty and not an option.
    bool isOperand(int index) const {
        const char* argument = at(index);
        return argument && argument[0] != 0 && argument[0] != '/';
    }
};

// Copies a path argument into its buffer; false when it does not fit, so an over-long
// path is never cut into a different one.
bool takePath(char* destination, const char* argument) {
    size_t length = std::strlen(argument);
    if (length >= static_cast<size_t>(kPathSize)) return false;
    std::memcpy(destination, argument, length + 1);
    return true;
}

void takeDrive(RequestState& request, const char* path) {
    request.drive[0] = path[0];
    request.drive[1] = path[0] ? path[1] : 0;
}

int run(Command command) {
    commandOperations[command]();
    return 1;
}

int parseOpinit(const Arguments& arguments, RequestState& request) {
    const char* drive = arguments.at(2);
    if (!drive || std::strlen(drive) != 2) return notUnderstood(2);
    request.drive[0] = drive[0];
    request.drive[1] = drive[1];
    int next = 3;
    bool labelGiven = false;
    if (arguments.at(next)) {
        if (!arguments.is(next, "/V")) return notUnderstood(next);
        request.labelGiven = 1;
        labelGiven = true;
        ++next;
    }
    if (labelGiven) {
        if (!arguments.isOperand(next)) return notUnderstood(next);
        const char* label = arguments.at(next);
        std::memset(request.volumeLabel, 0, sizeof request.volumeLabel);
        size_t length = std::strlen(label);
        std::memcpy(request.volumeLabel, label,
                    length < kLabelCharacters ? length : size_t{kLabelCharacters});
        ++next;
    }
    if (arguments.at(next)) return notUnderstood(next);
    return run(kOpinit);
}

int parsePromote(const Arguments& arguments, RequestState& request) {
    if (!arguments.isOperand(2) || !takePath(request.primaryPath, arguments.at(2)))
        return notUnderstood(2);
    normalizePath(request.primaryPath);
    takeDrive(request, request.primaryPath);
    if (parseVersionSpec(request.primaryPath, 1) != 0) return notUnderstood(2);
    if (!arguments.isOperand(3) || !takePath(request.secondaryPath, arguments.at(3)))
        return notUnderstood(3);
    normalizePath(request.secondaryPath);

    int next = 4;
    while (arguments.at(next)) {
        int before = next;
        if (arguments.is(next, "/DATE")) {
            request.keepDate = 1;
            ++next;
        }
        if (arguments.is(next, "/NOSHR")) {
            request.shareData = 1;
            ++next;
        }
        if (next == before) return notUnderstood(next);
    }
    // The options name the exceptions: by default the copy keeps the source's date and
    // shares its data.
    request.keepDate = !request.keepDate;
    request.shareData = !request.shareData;
    return run(kPromote);
}

int parseVlist(const Arguments& arguments, RequestState& request) {
    int next = 2;
    const char* path = arguments.at(next);
    if (path && path[0] != '/') {
        if (!takePath(request.primaryPath, path)) return notUnderstood(next);
        ++next;
    } else {
        request.primaryPath[0] = 0;  // the current directory
    }
    normalizePath(request.primaryPath);
    takeDrive(request, request.primaryPath);

    while (arguments.at(next)) {
        int before = next;
        if (arguments.is(next, "/P")) {
            request.pauseListing = 1;
            ++next;
        }
        if (arguments.is(next, "/NOCOUNT")) {
            request.countOnly = 1;
            ++next;
        }
        if (next == before) return notUnderstood(next);
    }
    request.countOnly = !request.countOnly;
    return run(kVlist);
}

int parseEradicate(const Arguments& arguments, RequestState& request) {
    if (!arguments.isOperand(2)) return notUnderstood(2);
    // A version specifier is not accepted here; the menu asks again. It is looked for as
    // typed: normalising cuts a path whose directory is missing, specifier and all.
    if (std::strchr(arguments.at(2), '[')) return notUnderstood(2);
    if (!takePath(request.primaryPath, arguments.at(2))) return notUnderstood(2);
    normalizePath(request.primaryPath);
    takeDrive(request, request.primaryPath);
    int next = 3;
    if (arguments.at(next)) {
        if (!arguments.is(next, "/ALL")) return notUnderstood(next);
        request.versionMode = kAllVersions;
        ++next;
    }
    if (arguments.at(next)) return notUnderstood(next);
    return run(kEradicate);
}

}  // namespace

int parseCommandLine(int argumentCount, char** arguments) {
    Arguments given{arguments, argumentCount - 1};
    unclearIndex = 1;
    if (!arguments || given.last < 1 || !given.at(1)) return 0;
    for (int index = 2; index <= given.last; ++index) {
        if (!arguments[index]) return notUnderstood(index);
    }

    int command = 0;
    while (command < kCommandCount && !given.is(1, kCommandWords[command])) ++command;

    RequestState& request = requestState();
    switch (command) {
        case kOpinit:
            return parseOpinit(given, request);
        case kPromote:
            return parsePromote(given, request);
        case kVlist:
            return parseVlist(given, request);
        case kEradicate:
            return parseEradicate(given, request);
        default:
            return notUnderstood(1);
    }
}

int unclearArgument() {
    return unclearIndex;
}
