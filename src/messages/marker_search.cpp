// Each search starts again at the beginning of the program file and reads it block by
// block; consecutive blocks overlap by the marker's length, so a marker that crosses the
// end of one block lies whole inside the next.
#include "messages/marker_search.h"

#include "messages/language_file.h"
#include "platform/runtime.h"

namespace {

[[noreturn]] void seekFailed() {
    platform::printOut("Seek failed to start of file\n");
    platform::exitProgram(0);
}

// The third marker has no terminator of its own: at most its full length is printed.
[[noreturn]] void markerNotFound(const char* marker) {
    platform::printOut("NLS marker not found translation process canceled\n");
    platform::printOut("the marker is =>%.*s\n", kResponseMarkerLength, marker);
    platform::exitProgram(255);
}

}  // namespace

void findMarker(char* buffer, const char* marker, int length, int programFile) {
    long blockStart = 0;
    if (platform::seekHandle(programFile, 0, 0) != 0) seekFailed();
    for (;;) {
        int read = platform::readHandle(programFile, buffer, kSearchBlockSize);
        if (read <= 0) markerNotFound(marker);
        int found = searchMemory(marker, length, buffer, read);
        if (found != 0) {
            // One byte past the characters found: past the zero after the first two
            // markers, past the '>' of the third.
            platform::seekHandle(programFile, blockStart + found + length, 0);
            return;
        }
        if (read < kSearchBlockSize) markerNotFound(marker);
        blockStart += kSearchBlockSize - length;
        if (platform::seekHandle(programFile, blockStart, 0) != blockStart) seekFailed();
    }
}
