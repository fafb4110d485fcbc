// ORV7D40 IMAGE [D:]: opens the volume image, replays it into the resident index and
// stays resident with INT 21h hooked for drive D: (E: when none is given). Whatever
// stops it is said in one line on standard output, and nothing stays resident then.
#include <cstring>

#include "platform/dos_driver/dos/dos_primitives.h"
#include "platform/dos_driver/dos/previous_dos.h"
#include "platform/dos_driver/driver_io.h"
#include "platform/dos_driver/image_append.h"
#include "platform/dos_driver/image_replay.h"
#include "platform/dos_driver/resident_index.h"

extern "C" char __bss_end[];

namespace resident {

namespace {

char line[160];
unsigned used = 0;

// Text for the line being made; each line the driver says begins with its name.
void put(const char* text) {
    static const char kName[] = "ORV7D40: ";
    if (used == 0)
        for (const char* n = kName; *n;) line[used++] = *n++;
    while (*text && used < sizeof line) line[used++] = *text++;
}

void putNumber(uint32_t n) {
    char digits[11];
    int i = 0;
    do {
        digits[i++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n && i < 10);
    while (i > 0 && used < sizeof line) line[used++] = digits[--i];
}

void sayLine() {
    put("\r\n");
    dosCall(0x4000, 1, static_cast<uint16_t>(used),
            static_cast<uint16_t>(reinterpret_cast<uintptr_t>(line)));
    used = 0;
}

// Ends the line begun with `why` (or with what was put before it) and the program.
[[noreturn]] void refuse(const char* why, uint8_t code) {
    put(why);
    sayLine();
    dosCall(static_cast<uint16_t>(0x4C00 | code));
    for (;;) {
    }
}

uint16_t farWord(uint16_t segment, uint16_t offset) {
    uint16_t value = 0;
    callerLoad(segment, offset, &value, 2);
    return value;
}

uint16_t ownSegment() {
    uint16_t s;
    asm("movw %%cs, %0" : "=r"(s));
    return s;
}

// Whether the driver's identifying text is already behind the entry pointer.
bool alreadyResident() {
    uint16_t offset = farWord(0x40, 0xB0), segment = farWord(0x40, 0xB2);
    if (offset == 0 && segment == 0) return false;
    char text[20];
    callerLoad(segment, static_cast<uint16_t>(offset + 3), text, sizeof text);
    return std::memcmp(text, "FILE SYSTEM DRIVER", 19) == 0;
}

struct Arguments {
    char image[80] = {};
    char drive = 'E';
};

Arguments readArguments() {
    Arguments a;
    char tail[128] = {};
    callerLoad(ownSegment(), 0x80, tail, sizeof tail);
    uint8_t length = static_cast<uint8_t>(tail[0]);
    const char* p = tail + 1;
    const char* end = p + (length < 127 ? length : 126);
    int words = 0;
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
        const char* start = p;
        while (p < end && *p != ' ' && *p != '\t' && *p != '\r') ++p;
        auto n = static_cast<unsigned>(p - start);
        if (n == 0) break;
        if (words == 0 && n < sizeof a.image) {
            std::memcpy(a.image, start, n);
        } else if (words == 1 && (n == 2 && start[1] == ':')) {
            char c = start[0];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            a.drive = (c >= 'A' && c <= 'Z') ? c : 0;
        } else {
            a.drive = 0;
        }
        ++words;
    }
    if (words == 0 || a.drive == 0) refuse("usage: ORV7D40 d:\\path\\image [E:]", 1);
    return a;
}

uint16_t openImage(const Arguments& a) {
    uint16_t name = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(a.image));
    Frame f = dosCall(0x3D02, 0, 0, name);
    if (!f.carry) return f.ax;
    if (f.ax == 5) {
        f = dosCall(0x3D00, 0, 0, name);
        if (!f.carry) {
            volumeState().readOnly = true;
            return f.ax;
        }
    }
    put(a.image);
    refuse(f.ax == 2 || f.ax == 3 ? ": no such file (voltool create makes one)"
                                  : ": the image cannot be opened",
           2);
}

void sayFacts(const ImageFacts& facts) {
    switch (facts.state) {
        case ImageState::Clean:
        case ImageState::TornTail:
            return;
        case ImageState::Damaged:
            put("the image is damaged at offset ");
            putNumber(facts.faultOffset);
            put(": ");
            put(facts.reason);
            refuse("; not served (voltool check names the damage)", 4);
        case ImageState::NotVolume:
            put("the file is not a volume image (");
            put(facts.reason);
            refuse(")", 4);
        case ImageState::TooLarge:
            refuse("the volume's index does not fit the driver's memory", 3);
        case ImageState::ReadError:
            put("read error at offset ");
            putNumber(facts.faultOffset);
            refuse("", 5);
    }
}

}  // namespace

}  // namespace resident

extern "C" [[noreturn]] void driverMain() {
    using namespace resident;
    const uint16_t self = ownSegment();
    // The DOS calls go to the handler that is there now, the one the hook will chain to.
    previousHandler[0] = farWord(0, 0x84);
    previousHandler[1] = farWord(0, 0x86);
    Arguments a = readArguments();
    if (alreadyResident()) refuse("the driver is already installed", 1);
    useImage(openImage(a), self);

    // The tables go in the paragraphs after the driver, up to the end of its memory.
    const uint16_t tables =
        static_cast<uint16_t>(self + (reinterpret_cast<uintptr_t>(__bss_end) + 15) / 16);
    const uint16_t memoryEnd = farWord(self, 2);
    IndexLimits limits = withRoomToGrow(countRecords());
    uint32_t bytes = tableBytes(limits);
    if (memoryEnd <= tables || bytes > (static_cast<uint32_t>(memoryEnd - tables) << 4)) {
        put("the volume's index (");
        putNumber(bytes);
        refuse(" bytes) does not fit the memory DOS has free", 3);
    }
    placeTables(tables);
    ImageFacts facts = replayImage(limits);
    sayFacts(facts);
    VolumeState& volume = volumeState();
    volume.end = facts.validEnd;
    volume.nextSequence = facts.nextSequence;
    volume.tag = facts.tag;
    volume.capacity = uint64_t{facts.capacityHigh} << 32 | facts.capacityLow;
    volume.tornTail = facts.state == ImageState::TornTail;
    if (volume.tornTail) {
        put("torn tail at offset ");
        putNumber(facts.faultOffset);
        put(": ");
        putNumber(imageSize() - facts.validEnd);
        put(" bytes of an unfinished write are cut before the next write");
        sayLine();
    }
    if (indexState().pendingCount > 0) {
        if (volume.readOnly) {
            put("an interrupted erasure is not finished (the image is read-only)");
        } else if (finishPendingErasures() != kNoError) {
            refuse("finishing an interrupted erasure failed", 5);
        } else {
            put("an interrupted erasure was finished");
        }
        sayLine();
    }

    serveDrive(a.drive);
    driveNumber = static_cast<uint8_t>(a.drive - 'A' + 1);
    // The entry pointer at 0040:00B0, then the hook.
    uint16_t entry[2] = {static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&driverEntry)), self};
    callerStore(0x40, 0xB0, entry, 4);
    dosCall(0x2521, 0, 0, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&int21Hook)));

    put("drive ");
    char drive[3] = {a.drive, ':', 0};
    put(drive);
    put(" ");
    put(a.image);
    put(indexState().initialised ? "" : " (not initialised: OPINIT initialises it)");
    put(volume.readOnly ? " (read-only)" : "");
    sayLine();
    // The environment is not needed resident.
    Frame env;
    env.ax = 0x4900;
    env.es = farWord(self, 0x2C);
    env.ds = self;
    if (env.es) previousDos(&env);
    const uint32_t paragraphs = (tables - self) + (bytes + 15) / 16;
    dosCall(0x3100, 0, 0, static_cast<uint16_t>(paragraphs));
    for (;;) {
    }
}
