// DOS path texts through the one cleaner every DOS service uses. What it accepts is a
// drive and 8.3 names DOS could hold, within DOS's length limits, and cleaning its own
// answer again gives that answer back.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "pc/dos/dos_path.h"

namespace {

using pc::CleanPath;
using pc::DosPath;
using pc::PathUse;

const DosPath kOnC{{"DIR", "SUB"}, {}};
const DosPath kOnE{{}, {}};

const DosPath* currentDirectory(char letter) {
    if (letter == 'C') return &kOnC;
    if (letter == 'E') return &kOnE;
    return nullptr;
}

bool upperOnly(const std::string& name) {
    for (char c : name)
        if (c >= 'a' && c <= 'z') return false;
    return true;
}

// An 8.3 name: one to eight characters, then optionally a dot and one to three.
void checkName(const std::string& name, bool wildcards) {
    size_t dot = name.find('.');
    size_t base = dot == std::string::npos ? name.size() : dot;
    size_t extension = dot == std::string::npos ? 0 : name.size() - dot - 1;
    FUZZ_CHECK(base >= 1 && base <= 8, "name " + name);
    FUZZ_CHECK(dot == std::string::npos || (extension >= 1 && extension <= 3), "name " + name);
    FUZZ_CHECK(name != "." && name != ".." && upperOnly(name), "name " + name);
    for (size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<uint8_t>(name[i]);
        if (i == dot || (wildcards && (c == '*' || c == '?'))) continue;
        FUZZ_CHECK(!pc::illegalNameCharacter(c), "name " + name);
    }
}

// The cleaned path written out again as DOS would show it, from the root.
std::string written(const CleanPath& clean) {
    return std::string(1, clean.drive) + ":\\" + pc::directoryText(clean.path) +
           clean.path.versionSuffix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const PathUse use = static_cast<PathUse>(data[0] % 3);
    const char currentDrive = (data[0] & 0x80) ? 'E' : 'C';
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    auto result = pc::cleanDosPath(text, currentDrive, currentDirectory, use);
    if (!result.ok()) return 0;
    const CleanPath& clean = result.value;
    FUZZ_CHECK(clean.drive == 'C' || clean.drive == 'E', std::string(1, clean.drive));
    const auto& parts = clean.path.components;
    for (size_t i = 0; i < parts.size(); ++i)
        checkName(parts[i], use == PathUse::Search && i + 1 == parts.size());
    size_t directories =
        use == PathUse::Directory || parts.empty() ? parts.size() : parts.size() - 1;
    FUZZ_CHECK(pc::joinComponents(clean.path, directories).size() <= pc::kMaxDirectoryText,
               pc::directoryText(clean.path));
    FUZZ_CHECK(clean.path.versionSuffix.empty() || use == PathUse::File, clean.path.versionSuffix);

    std::string again = written(clean);
    if (again.size() > pc::kMaxPathText) return 0;  // "..": the answer may be longer
    auto second = pc::cleanDosPath(again, 'C', currentDirectory, use);
    FUZZ_CHECK(second.ok(), "its own answer refused: " + again);
    FUZZ_CHECK(second.value.drive == clean.drive && parts == second.value.path.components &&
                   second.value.path.versionSuffix == clean.path.versionSuffix,
               again + " cleaned to " + written(second.value));
    return 0;
}
