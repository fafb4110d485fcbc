// Paths as a user types them, brought into full form on a booted machine. Whatever the
// text: the buffer's neighbour is never written, no drive's current directory moves,
// the result names a drive, and a full path that was found is its own full form.
#include <algorithm>
#include <cstring>
#include <string>

#include "control/request_state.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/two_drives.h"
#include "optical/paths.h"

namespace {

std::string normalized(const std::string& typed, int& pathNotFound) {
    resetRequestState();
    RequestState& request = requestState();
    std::memset(request.secondaryPath, 'Z', kPathSize - 1);
    request.secondaryPath[kPathSize - 1] = 0;
    std::memset(request.primaryPath, 0, kPathSize);
    std::memcpy(request.primaryPath, typed.data(), std::min<size_t>(typed.size(), kPathSize));
    normalizePath(request.primaryPath);
    FUZZ_CHECK(std::string(request.secondaryPath) == std::string(kPathSize - 1, 'Z'),
               "wrote past the path buffer for " + typed);
    pathNotFound = request.pathNotFound;
    return request.primaryPath;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::string typed(reinterpret_cast<const char*>(data + 1), size - 1);
    typed = typed.substr(0, typed.find('\0'));
    fuzzing::Standing standing = fuzzing::bootStanding(data[0]);

    int pathNotFound = 0;
    std::string full = normalized(typed, pathNotFound);
    fuzzing::checkStillStanding(standing, typed);
    FUZZ_CHECK(full.size() >= 2 && full[1] == ':', typed + " became " + full);

    if (pathNotFound || full.size() < 3 || full[2] != '\\') return 0;
    int again = 0;
    std::string second = normalized(full, again);
    fuzzing::checkStillStanding(standing, full);
    FUZZ_CHECK(second == full && again == 0, typed + " became " + full + ", which became " +
                                                 second + (again ? " (not found)" : ""));
    return 0;
}
