// What a DOS C library does before main: the DOS version check, argument 0 from the
// environment block and the others from the command tail in the PSP.
#include "platform/startup.h"

#include "platform/far_memory.h"
#include "platform/registers.h"
#include "platform/runtime.h"

namespace platform {

namespace {

constexpr uint16_t kEnvironmentWord = 0x2C;
constexpr uint16_t kCommandTail = 0x80;
constexpr int kMostArguments = 64;

char programName[80];
char tail[128];
char* argumentList[kMostArguments + 1];

uint16_t pspSegment() {
    return currentSegments().cs;  // the header starts the program with CS on its PSP
}

// After the environment's strings (each ended by a 0, the last by a second 0) DOS 3
// leaves a word and the program's full path.
void readProgramName() {
    const uint16_t environment = readFar16(makeFar(pspSegment(), kEnvironmentWord));
    uint16_t at = 0;
    while (at < 0x7FFF && (readFar8(makeFar(environment, at)) != 0 ||
                           readFar8(makeFar(environment, static_cast<uint16_t>(at + 1))) != 0)) {
        ++at;
    }
    at = static_cast<uint16_t>(at + 4);
    for (unsigned i = 0; i + 1 < sizeof programName; ++i) {
        programName[i] =
            static_cast<char>(readFar8(makeFar(environment, static_cast<uint16_t>(at + i))));
        if (programName[i] == 0) break;
    }
}

// The command tail's words, split at spaces and tabs.
int splitTail() {
    const uint8_t length = readFar8(makeFar(pspSegment(), kCommandTail));
    readFarBlock(tail, makeFar(pspSegment(), kCommandTail + 1), length);
    tail[length] = 0;
    int count = 1;
    argumentList[0] = programName;
    for (char* c = tail; *c != 0 && count < kMostArguments;) {
        if (*c == ' ' || *c == '\t' || *c == '\r') {
            *c++ = 0;
            continue;
        }
        argumentList[count++] = c;
        while (*c != 0 && *c != ' ' && *c != '\t' && *c != '\r') ++c;
    }
    argumentList[count] = nullptr;
    return count;
}

}  // namespace

int startProgram(int, char**, void (*entry)(int, char**)) {
    Registers in, out;
    in.ax = 0x3000;
    callInterrupt(0x21, in, out);
    if (out.al() < 2) {
        // DOS 1 has no handles: its oldest output call, text ended by '$'.
        static const char kTooOld[] = "DOS 2.0 or later required\r\n$";
        in.ax = 0x0900;
        in.dx = farOf(kTooOld).offset;
        callInterrupt(0x21, in, out);
        return 255;
    }
    if (out.al() >= 3) readProgramName();
    entry(splitTail(), argumentList);
    return 0;
}

const char* programPath() {
    return programName;
}

}  // namespace platform
