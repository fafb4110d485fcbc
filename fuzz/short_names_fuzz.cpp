// Host names of one directory (split at '/', which no host name holds), given their DOS
// names with aliases. Whatever the names: every DOS name is a valid one, no two are
// alike, a name that fits keeps its upper-cased form, an alias carries its '~', and the
// same names give the same aliases.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "tools/voltool/host/short_names.h"
#include "volume/names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> names(1);
    for (size_t i = 0; i < size && names.size() < 200; ++i) {
        if (data[i] == '/')
            names.emplace_back();
        else
            names.back() += static_cast<char>(data[i]);
    }
    std::vector<voltool::DosName> dos = voltool::dosNames(names, true);
    FUZZ_CHECK(dos.size() == names.size(), "a name lost");
    std::set<std::string> seen;
    for (size_t i = 0; i < dos.size(); ++i) {
        const voltool::DosName& d = dos[i];
        FUZZ_CHECK(d.how == voltool::DosName::How::Fits || d.how == voltool::DosName::How::Alias,
                   "refused with aliases asked for: " + names[i]);
        FUZZ_CHECK(volume::validName(d.name), names[i] + " became " + d.name);
        FUZZ_CHECK(seen.insert(d.name).second, "two names became " + d.name);
        if (d.how == voltool::DosName::How::Alias) {
            FUZZ_CHECK(d.name.find('~') != std::string::npos, names[i] + " became " + d.name);
        } else {
            FUZZ_CHECK(voltool::hostVolumeName(names[i]) == d.name,
                       names[i] + " fits, yet became " + d.name);
        }
    }
    std::vector<voltool::DosName> again = voltool::dosNames(names, true);
    for (size_t i = 0; i < dos.size(); ++i)
        FUZZ_CHECK(again[i].name == dos[i].name, "another alias the second time: " + names[i]);
    return 0;
}
