// A status: the code a system error comes to, and the words it is told in.
#include "volume/status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

using volume::Code;
using volume::Status;

// Errors that call for the same reaction share a code: ENOSPC and EDQUOT both come to HostFull,
// while EIO and EFBIG fall to the general Failed.
TEST(Status, ASystemErrorComesToTheCodeItsCallersActOn) {
    struct Case {
        int error;
        Code code;
    } cases[] = {
        {ENOSPC, Code::HostFull},    {EDQUOT, Code::HostFull},     {EWOULDBLOCK, Code::InUse},
        {ENOENT, Code::NotFound},    {EACCES, Code::AccessDenied}, {EPERM, Code::AccessDenied},
        {EROFS, Code::AccessDenied}, {EIO, Code::Failed},          {EFBIG, Code::Failed},
    };
    for (const Case& c : cases) {
        Status s = Status::system(c.error);
        // The system's text for the error names the table row that failed, since the loop checks
        // them all on one line.
        EXPECT_EQ(s, c.code) << std::strerror(c.error);
        EXPECT_EQ(s.message(), volume::describeSystemError(c.error));
    }
    // A held lock gets words of its own; EIO keeps the system's text, here after the caller's
    // context and a colon.
    EXPECT_EQ(Status::system(EWOULDBLOCK).message(), "the image is in use by another program");
    EXPECT_EQ(Status::system(EIO, "read").message(), std::string("read: ") + std::strerror(EIO));
}

TEST(Status, WordsFollowTheCodeAndGrowWithTheirContext) {
    EXPECT_TRUE(Status().ok());
    EXPECT_EQ(Status().text(), "no error");
    EXPECT_FALSE(Status(Code::NotFound).ok());
    EXPECT_EQ(Status(Code::NotFound).text(), "not found");
    // The volume's own capacity and the host's disk under the image are told apart.
    EXPECT_EQ(Status(Code::Full).text(), "volume full");
    Status full(Code::HostFull, "No space left on device");
    EXPECT_EQ(full.text(), "host file system full: No space left on device");
    // The context goes before the message and the code stays, so callers can still act on
    // HostFull.
    Status within = full.within("write to the image failed");
    EXPECT_EQ(within, Code::HostFull);
    EXPECT_EQ(within.message(), "write to the image failed: No space left on device");
    // With no message to follow, the context stands alone, without a trailing colon.
    EXPECT_EQ(Status(Code::Failed).within("sync failed").message(), "sync failed");
}

}  // namespace
