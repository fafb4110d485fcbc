// Whole command lines run on a booted machine: C: a host directory, E: an optical drive
// holding a small volume, P: the program's directory; the keys typed follow a zero byte.
// Whatever runs: no drive's current directory moves, the volume still checks clean, and
// nothing appears on the host outside the machine's drives.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/program.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/memory_directory.h"
#include "fuzz/sample_volume.h"
#include "fuzz/tree_watch.h"
#include "fuzz/two_drives.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/terminal/key_decoder.h"
#include "platform/startup.h"
#include "support/file_storage.h"
#include "volume/check.h"

namespace {

namespace fs = std::filesystem;

// The host's files as every input finds them: C:'s tree, the program's directory and
// the image, all in memory. They are written again only after an input changed
// something, which the watch tells without walking them.
struct Host {
    testing_support::TempDir base{fuzzing::memoryDirectory()};
    std::vector<uint8_t> sample = fuzzing::scenarioImage(fuzzing::kStepsBeforeErasure);
    fuzzing::TreeWatch watch;
    const fs::path c = base.path() / "c";
    const std::string image = (base.path() / "e.img").string();
    const std::string program = (base.path() / "bin" / "UTIL7D40.EXE").string();

    Host() { make(); }
    void make() {
        fs::remove_all(c);
        fs::remove_all(fs::path(program).parent_path());
        fs::create_directories(c / "CUR");
        fs::create_directories(fs::path(program).parent_path());
        std::ofstream(c / "FILE.TXT") << "text";
        std::ofstream(program, std::ios::binary) << "not the program";
        std::ofstream(image, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(sample.data()),
                   static_cast<std::streamsize>(sample.size()));
        watch.start(base.path());
    }
};

// What an input left behind: the volume still checks clean, and nothing was made on the
// host beside the machine's drives.
void checkLeftBehind(const Host& h, const std::string& line) {
    volume::Status why;
    auto storage = testing_support::fileStorage(h.image, false, true, &why);
    FUZZ_CHECK(storage != nullptr, why.message());
    volume::CheckReport report = volume::checkImage(*storage);
    FUZZ_CHECK(report.state == volume::ImageState::Clean && !report.erasureUnfinished,
               line + ": the volume checks " + volume::describe(report.state) + " at " +
                   std::to_string(report.faultOffset) + ": " + report.faultReason);
    for (const auto& entry : fs::directory_iterator(h.base.path())) {
        std::string name = entry.path().filename().string();
        FUZZ_CHECK(name == "c" || name == "bin" || name == "e.img", line + " made " + name);
    }
}

// Every input starts from a volume known to check clean: one that no input changed
// needs no check of its own.
Host& host() {
    static Host h;
    static const bool sound = (checkLeftBehind(h, "before any input"), true);
    (void)sound;
    return h;
}

// The keys of terminal input bytes, as the terminal would queue them.
struct TypedKeys {
    std::vector<uint16_t> keys;  // 0: Ctrl-Break
    size_t next = 0;
};

TypedKeys decodeTyped(const std::string& bytes) {
    TypedKeys typed;
    std::span<const uint8_t> rest(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    while (!rest.empty()) {
        pc::terminal::KeyEvent e = pc::terminal::decodeKey(rest, true, true);
        if (e.kind == pc::terminal::KeyEventKind::Key) typed.keys.push_back(e.key);
        if (e.kind == pc::terminal::KeyEventKind::Break) typed.keys.push_back(0);
        rest = rest.subspan(e.consumed ? e.consumed : rest.size());
    }
    return typed;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    size_t at = 0;
    while (out.size() < 8) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos) break;
        size_t end = line.find_first_of(" \t", at);
        out.push_back(line.substr(at, end == std::string::npos ? end : end - at));
        at = end;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t zero = input.find('\0');
    std::string line = input.substr(0, zero);
    if (line.size() > 400) return 0;  // the host's shell passes longer words than DOS would
    TypedKeys typed = decodeTyped(zero == std::string::npos ? "" : input.substr(zero + 1));
    if (typed.keys.size() > 64) return 0;

    Host& h = host();

    pc::MachineConfig config;
    config.hostDrives = {{'C', h.c.string()}};
    config.opticalDrives = {{'E', {h.image, 0}}};
    config.programFile = h.program;
    // A monochrome display: on a colour one each screen moves word by word inside
    // retraces, a few thousand port reads a screen and most of an input's time, and the
    // only other thing colour changes is the cursor's shape. The screen's own tests
    // cover the colour move.
    config.videoMode = 7;
    pc::Machine& m = testing_support::bootTestMachine(config);
    m.keyboard().setSource([&m, &typed](bool wait) {
        if (!wait || typed.next == typed.keys.size()) return false;
        uint16_t key = typed.keys[typed.next++];
        if (key == 0)
            m.keyboard().ctrlBreak();
        else
            m.keyboard().push(key);
        return true;
    });

    std::vector<std::string> arguments = words(line);
    arguments.insert(arguments.begin(), h.program);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    try {
        platform::startProgram(static_cast<int>(arguments.size()), argv.data(), runProgram);
    } catch (const pc::ProgramExit&) {
        // Every way out of the program ends here; what it left behind is checked below.
    }
    fuzzing::checkStillStanding({"C:\\", "E:\\"}, line);

    pc::shutDownMachine();  // the drives let go of the image and the directories
    if (h.watch.changed()) {
        checkLeftBehind(h, line);
        h.make();
    }
    return 0;
}
