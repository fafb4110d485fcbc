// Two full paths compared as DOS resolves them: the spellings of one file are equal,
// names that DOS keeps apart are not.
#include <gtest/gtest.h>

#include "optical/paths.h"

namespace {

struct SameFileCase {
    const char* a;
    const char* b;
    bool same;
};

const SameFileCase kSameFileCases[] = {
    {.a = "E:\\A.DAT", .b = "E:\\A.DAT", .same = true},
    {.a = "E:\\A.DAT", .b = "e:\\a.dat", .same = true},
    // The extension cut to three letters, the base to eight, a lone dot dropped.
    {.a = "E:\\A.DAT", .b = "E:\\A.DATX", .same = true},
    {.a = "E:\\NEW.DATA", .b = "E:\\NEW.DAT", .same = true},
    {.a = "E:\\LONGNAME.TXT", .b = "E:\\LONGNAMES.TXT", .same = true},
    {.a = "E:\\REPORT", .b = "E:\\REPORT.", .same = true},
    {.a = "E:\\DIRECTORY\\A.DAT", .b = "E:\\DIRECTOR\\A.DAT", .same = true},
    // Other files.
    {.a = "E:\\REPORT", .b = "E:\\REPORT.BAK", .same = false},
    {.a = "E:\\A.DAT", .b = "E:\\A.DA", .same = false},
    {.a = "E:\\A.DAT", .b = "D:\\A.DAT", .same = false},
    {.a = "E:\\DIR\\A.DAT", .b = "E:\\A.DAT", .same = false},
    {.a = "E:\\LONGNAME.TXT", .b = "E:\\LONGNAM.TXT", .same = false},
    {.a = "E:\\DIR\\A", .b = "E:\\DIR.A", .same = false},
};

TEST(SameDosFileTest, ComparesTheNamesDosResolves) {
    for (const SameFileCase& c : kSameFileCases) {
        EXPECT_EQ(sameDosFile(c.a, c.b), c.same) << c.a << " and " << c.b;
        EXPECT_EQ(sameDosFile(c.b, c.a), c.same) << c.b << " and " << c.a;
    }
}

}  // namespace
