// The one place a volume's status becomes voltool's exit code: the line it complains
// with and the code it ends with.
#include "tools/voltool/session.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "tools/voltool/exit_codes.h"

namespace {

using volume::Code;
using volume::Status;

// What refuse() says on standard error, and the exit code it gives.
std::pair<std::string, int> refused(const Status& status) {
    std::ostringstream err;
    std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
    int code = voltool::refuse("v.img", "\\A.TXT", status);
    std::cerr.rdbuf(old);
    return {err.str(), code};
}

TEST(Refuse, EachStatusEndsWithItsExitCodeAndAFailureWithItsWords) {
    const std::string inUse =
        "write to the image failed: the image is in use by another program; nothing was written";
    struct Case {
        Status status;
        std::string line;  // after "voltool: v.img: \A.TXT: "
        int code;
    } cases[] = {
        // A failure says the system's words for it.
        {Status(Code::Failed, "read from the image failed: Input/output error"),
         "volume failed: read from the image failed: Input/output error", voltool::kIoError},
        {Status(Code::InUse, inUse), "image in use: " + inUse, voltool::kIoError},
        // The host's disk full under the image is a failure, with the system's words; a
        // full volume is a refusal in its code's words alone.
        {Status(Code::HostFull, "write to the image failed: No space left on device"),
         "host file system full: write to the image failed: No space left on device",
         voltool::kIoError},
        {Status(Code::NotSynced, "sync of the image failed: Input/output error"),
         "written, but not known to be on disk: sync of the image failed: Input/output error",
         voltool::kIoError},
        {Status(Code::Full, "its 9 bytes take 600"), "volume full", voltool::kRefused},
        // Damage says where; a refusal is its code in a few words.
        {Status(Code::Corrupt, "committed data damaged at offset 512"),
         "volume corrupt: committed data damaged at offset 512", voltool::kCorrupt},
        {Status(Code::Corrupt), "volume corrupt", voltool::kCorrupt},
        {Status(Code::NotFound), "not found", voltool::kRefused},
        {Status(Code::AccessDenied), "access denied", voltool::kRefused},
        {Status(Code::PathNotFound), "path not found", voltool::kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.text());
        auto [line, code] = refused(c.status);
        EXPECT_EQ(line, "voltool: v.img: \\A.TXT: " + c.line + "\n");
        EXPECT_EQ(code, c.code);
    }
}

}  // namespace
