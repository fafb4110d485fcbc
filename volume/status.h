// What an operation of the volume came to: a code that callers act on, and the words that
// say what happened, for the person who asked. Every error inside the store is one of
// these; it becomes a DOS error in the emulated driver and an exit code in the host tool, and
// nowhere else.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

namespace volume {

enum class Code : uint8_t {
    Ok,
    NotFound,        // no such file, version, entry or host file
    PathNotFound,    // a directory on the way does not exist
    AccessDenied,    // refused by write-once rules (re-initialising a volume with data,
                     // writing over a version, a file where a directory is, ...), or by
                     // the host's permissions
    Full,            // the volume's own capacity reached
    HostFull,        // the host's file system under the image is full, or the user's quota
                     // reached: the volume then refuses further work, as after Failed
    NotInitialised,  // the volume has never been initialised
    Corrupt,         // committed data failed its checks (the volume is read-only), or the
                     // bytes are no volume image
    Failed,          // an I/O error: the volume refuses further work
    NotSynced,       // the change is written to the image, but the sync that makes it
                     // durable failed: it is not known to be on disk, and the volume
                     // refuses further work, as after Failed
    InUse,           // another program keeps the image: this change is refused, nothing
                     // was written, and the volume is still sound
    InvalidName,     // no name or label the volume can hold
    NotAFile,        // a directory, FIFO or device where an image file was named
};

// The code in a few words: "not found", "volume full", ...
const char* describe(Code code);

class [[nodiscard]] Status {
  public:
    Status() = default;                          // ok
    Status(Code code, std::string message = {})  // NOLINT: a code alone is a status
        : code_(code), message_(std::move(message)) {}

    // A failed system call: the system's words for `error` (errno) after `context`, and
    // the code they come to (a full disk or quota is HostFull, a lock held elsewhere InUse, a
    // missing file NotFound, no permission AccessDenied, anything else Failed).
    static Status system(int error, const std::string& context = {});

    bool ok() const { return code_ == Code::Ok; }
    Code code() const { return code_; }
    const std::string& message() const { return message_; }
    // "describe(code)", and ": message" when there are words.
    std::string text() const;

    // The same failure said with more before it: "`context`: message".
    Status within(const std::string& context) const;

    friend bool operator==(const Status& status, Code code) { return status.code_ == code; }

  private:
    Code code_ = Code::Ok;
    std::string message_;
};

// The system's error (errno) in words, as the host tool and the emulated driver report
// it: a lock held by another program is "the image is in use by another program".
std::string describeSystemError(int error);

// For test failures and diagnostics.
std::ostream& operator<<(std::ostream& out, Code code);
std::ostream& operator<<(std::ostream& out, const Status& status);

}  // namespace volume
