/*
 * Turns status codes and errno values into words and builds the messages a Status carries. A
 * failed system call enters through Status::system, which picks the code and writes the message;
 * within() puts context in front as the status travels up, and text() adds the code's own words
 * last, for display.
 */
#include "volume/status.h"

#include <cerrno>
#include <cstring>

namespace volume {

const char* describe(Code code) {
    // There is no default, so compilers that check enum switches can point out a new code without
    // words; the return below serves values outside the enum.
    switch (code) {
        case Code::Ok:
            return "no error";
        case Code::NotFound:
            return "not found";
        case Code::PathNotFound:
            return "path not found";
        case Code::AccessDenied:
            return "access denied";
        case Code::Full:
            return "volume full";
        case Code::HostFull:
            return "host file system full";
        case Code::NotInitialised:
            return "volume not initialised";
        case Code::Corrupt:
            return "volume corrupt";
        case Code::Failed:
            return "volume failed";
        case Code::NotSynced:
            return "written, but not known to be on disk";
        case Code::InUse:
            return "image in use";
        case Code::InvalidName:
            return "invalid name";
        case Code::NotAFile:
            return "not an image file";
    }
    return "unknown error";
}

std::string describeSystemError(int error) {
    if (error == EWOULDBLOCK) return "the image is in use by another program";
    // strerror may reuse its buffer, so the words are copied into the returned string at once.
    return std::strerror(error);
}

// ENOSPC with context "append" gives HostFull and the message "append: " followed by the system's
// words. The result is never Ok, even for error 0.
Status Status::system(int error, const std::string& context) {
    Code code = Code::Failed;
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            code = Code::HostFull;
            break;
        // On Linux EAGAIN is the same number, so a separate case for it would not compile.
        case EWOULDBLOCK:
            code = Code::InUse;
            break;
        case ENOENT:
            code = Code::NotFound;
            break;
        case EACCES:
        case EPERM:
        case EROFS:
            code = Code::AccessDenied;
            break;
        default:
            break;
    }
    std::string words = describeSystemError(error);
    return Status(code, context.empty() ? words : context + ": " + words);
}

std::string Status::text() const {
    std::string out = describe(code_);
    if (!message_.empty()) out += ": " + message_;
    return out;
}

// The code is kept, and nested calls read from the outermost in: within("b") then within("a")
// gives "a: b: message".
Status Status::within(const std::string& context) const {
    return Status(code_, message_.empty() ? context : context + ": " + message_);
}

std::ostream& operator<<(std::ostream& out, Code code) {
    return out << describe(code);
}

std::ostream& operator<<(std::ostream& out, const Status& status) {
    return out << status.text();
}

}  // namespace volume
