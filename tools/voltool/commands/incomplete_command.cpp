// voltool incomplete: a version whose writing was cut off, as a crash leaves one (for
// trying how tools and the program treat it).
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "tools/voltool/commands/commands.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/host/host_file_copy.h"
#include "tools/voltool/session.h"

namespace voltool {

namespace {

// Accepts decimal digits only, so a sign, a space or a suffix fails. The limit of 19 digits keeps
// the result below 10^19, which fits in 64 bits, so the multiplication cannot wrap; "0042" gives
// 42.
bool parseCount(const std::string& text, uint64_t& value) {
    if (text.empty() || text.size() > 19) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

int incompleteCommand(const Invocation& line) {
    const auto& words = line.operands;
    uint64_t limit = UINT64_MAX;
    if (words.size() > 3 && !parseCount(words[3], limit)) {
        complain("incomplete: bad byte count " + words[3]);
        return kUsage;
    }
    // Without BYTES the limit is half the host file's size, rounded down: 1001 bytes give 500. If
    // stat fails, the limit stays at UINT64_MAX and the outcome is left to putHostFile.
    if (words.size() <= 3) {
        struct stat st;
        if (::stat(words[1].c_str(), &st) == 0) limit = static_cast<uint64_t>(st.st_size) / 2;
    }
    PutRequest request;
    request.leaveIncomplete = true;
    request.limit = limit;
    request.quiet = true;
    // What putHostFile returns becomes the command's exit code.
    return putHostFile(words[0], words[1], words[2], request);
}

constexpr OptionSpec kOptions[] = {kWaitOption};

}  // namespace

const Command kIncompleteCommand{
    "incomplete",
    "IMAGE HOSTFILE \\PATH [BYTES]",
    "a version whose writing was cut off after BYTES (half the file when omitted)",
    {kOptions, 3, 4},
    incompleteCommand};

}  // namespace voltool
