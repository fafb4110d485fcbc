// Standard output in the user's character set: code page 437 converted for the locale,
// and a character the set lacks shown as '?' in its place, so that columns stay put.
#include "pc/terminal/output_charset.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// LC_ALL of the environment for one test, as the user's shell would set it.
class LocaleForTest {
  public:
    explicit LocaleForTest(const char* name) {
        if (const char* old = std::getenv("LC_ALL")) old_ = old;
        ::setenv("LC_ALL", name, 1);
    }
    ~LocaleForTest() {
        if (old_)
            ::setenv("LC_ALL", old_->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
        std::setlocale(LC_CTYPE, "C");
    }

  private:
    std::optional<std::string> old_;
};

std::string shown(pc::terminal::OutputCharset& charset, const std::string& cp437) {
    auto out = charset.convert({reinterpret_cast<const uint8_t*>(cp437.data()), cp437.size()});
    return {reinterpret_cast<const char*>(out.data()), out.size()};
}

TEST(OutputCharset, ACharacterTheLocaleLacksKeepsItsColumn) {
    const std::string cp437 = "\xB3 caf\x82 \xC4\xC4\xBF";  // │ café ──┐
    struct Case {
        const char* locale;
        std::string shown;
    } cases[] = {
        {.locale = "C.UTF-8",
         .shown = "\xE2\x94\x82 caf\xC3\xA9 \xE2\x94\x80\xE2\x94\x80\xE2\x94\x90"},
        // ASCII: no box characters and no accents.
        {.locale = "C", .shown = "? caf? ???"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        LocaleForTest locale(c.locale);
        pc::terminal::OutputCharset charset(false);
        EXPECT_EQ(shown(charset, cp437), c.shown);
        pc::terminal::OutputCharset raw(true);
        EXPECT_EQ(shown(raw, cp437), cp437) << "a machine that keeps the raw bytes";
    }
}

}  // namespace
