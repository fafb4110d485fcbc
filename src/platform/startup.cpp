// What a DOS C library does before main: the DOS version check and the arguments.
#include "platform/startup.h"

#include <cstring>
#include <string>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/machine.h"
#include "platform/data_segment.h"
#include "platform/far_memory.h"
#include "platform/registers.h"
#include "platform/runtime.h"

namespace platform {

namespace {

struct MessageBuffer {
    char text[64];
};

// Prints `text` with DOS's oldest output call, which every version has.
void printEarly(const char* text) {
    MessageBuffer& buffer = dosRecord<MessageBuffer>();
    std::strncpy(buffer.text, text, sizeof buffer.text - 2);
    buffer.text[sizeof buffer.text - 2] = '\0';
    std::strcat(buffer.text, "$");
    FarAddress a = farOf(buffer.text);
    Registers in, out;
    in.ax = 0x0900;
    in.dx = a.offset;
    SegmentRegisters segments = currentSegments();
    segments.ds = a.segment;
    callInterrupt(0x21, in, out, segments);
}

}  // namespace

int startProgram(int argumentCount, char** arguments, void (*entry)(int, char**)) {
    Registers in, out;
    in.ax = 0x3000;
    callInterrupt(0x21, in, out);
    if (out.al() < 2) {
        printEarly("DOS 2.0 or later required\r\n");
        return 255;
    }

    // The arguments go to DOS's argument area: argument 0 the program's DOS path, which
    // DOS 2 does not supply, then the host's arguments as they are.
    std::vector<std::string> words;
    words.push_back(out.al() >= 3 ? pc::machine().dos().programPath() : std::string());
    for (int i = 1; i < argumentCount; ++i) words.emplace_back(arguments[i]);
    size_t total = 0;
    for (const std::string& w : words) total += w.size() + 1;
    if (total > pc::kArgumentAreaSize) {
        printEarly("Argument list too long\r\n");
        return 255;
    }
    auto* area = reinterpret_cast<char*>(pc::memory().at(pc::kArgumentArea, pc::kArgumentAreaSize));
    static std::vector<char*> pointers;
    pointers.clear();
    for (const std::string& w : words) {
        std::memcpy(area, w.c_str(), w.size() + 1);
        pointers.push_back(area);
        area += w.size() + 1;
    }
    pointers.push_back(nullptr);
    entry(static_cast<int>(words.size()), pointers.data());
    flushOut();
    return 0;
}

}  // namespace platform
