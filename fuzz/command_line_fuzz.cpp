// Whole command lines run on a booted machine: C: a host directory holding a language
// file, E: an optical drive, P: the program's directory, the program file a small one
// holding the catalogue's blocks (so that /nls translates it). The first byte says how
// E:'s image stands at the start (its low two bits): the sample volume, no image file (a
// blank disc), or the sample held by another program until the program first waits for
// its user (the drive is not ready, then tried again) or throughout. Then come the words,
// and after a zero byte the keys typed.
// Whatever runs: no drive's current directory moves, the volume still checks clean, an
// image made from nothing is an initialised volume, an image another program held is
// not written, the program file keeps its size and its catalogue's markers, and nothing
// appears on the host outside the machine's drives.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "control/program.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/memory_directory.h"
#include "fuzz/sample_volume.h"
#include "fuzz/translation_run.h"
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

// How E:'s image stands when the program starts.
enum class Image { Sample, Missing, HeldUntilWaited, HeldThroughout };

using fuzzing::kMessagesAt;
using fuzzing::kProgramSize;
using fuzzing::kResponseAt;

std::string shippedLanguageFile() {
    std::ifstream in(UTIL_SOURCE_DIR "/lang/german.lng", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The host's files as every input finds them: C:'s tree, the program's directory and
// the image, all in memory. They are written again only after an input changed
// something, which the watch tells without walking them.
struct Host {
    testing_support::TempDir base{fuzzing::memoryDirectory()};
    std::vector<uint8_t> sample = fuzzing::scenarioImage(fuzzing::kStepsBeforeErasure);
    const translation_testing::ProgramImage programImage{kProgramSize, kMessagesAt, kResponseAt};
    const std::string language = shippedLanguageFile();
    fuzzing::TreeWatch watch;
    const fs::path c = base.path() / "c";
    const std::string image = (base.path() / "e.img").string();
    const std::string missing = (base.path() / "blank.img").string();  // never there at a start
    const std::string program = (base.path() / "bin" / "UTIL7D40.EXE").string();

    Host() { make(); }
    void make() {
        fs::remove_all(c);
        fs::remove_all(fs::path(program).parent_path());
        fs::remove(missing);
        fs::create_directories(c / "CUR");
        fs::create_directories(fs::path(program).parent_path());
        std::ofstream(c / "FILE.TXT") << "text";
        testing_support::writeHostFile(c / "LANG.TXT", language);
        testing_support::writeHostFile(program, programImage.bytes);
        testing_support::writeHostFile(image, std::string(sample.begin(), sample.end()));
        watch.start(base.path());
    }
};

// A volume image that checks clean.
void checkClean(const std::string& image, const std::string& line) {
    volume::Status why;
    auto storage = testing_support::fileStorage(image, false, true, &why);
    FUZZ_CHECK(storage != nullptr, why.message());
    volume::CheckReport report = volume::checkImage(*storage);
    FUZZ_CHECK(report.state == volume::ImageState::Clean && !report.erasureUnfinished,
               line + ": the volume checks " + volume::describe(report.state) + " at " +
                   std::to_string(report.faultOffset) + ": " + report.faultReason);
}

// What an input that changed something left behind: the volume still checks clean, an
// image that was not there is an initialised volume (its first write is OPINIT's), one
// held by another program throughout is as it was, the program file was translated in
// place or left alone, and nothing was made on the host beside the machine's drives.
void checkLeftBehind(const Host& h, Image state, const std::string& line) {
    const std::string sample(h.sample.begin(), h.sample.end());
    if (state == Image::HeldThroughout)
        FUZZ_CHECK(testing_support::readHostFile(h.image) == sample,
                   line + ": an image another program held was written");
    checkClean(h.image, line);
    if (fs::exists(h.missing)) {
        FUZZ_CHECK(state == Image::Missing, line + " made an image nobody configured");
        checkClean(h.missing, line);
        volume::Status error;
        auto made =
            volume::Volume::mount(testing_support::fileStorage(h.missing, false, true), 0, error);
        FUZZ_CHECK(made && made->initialised(), line + ": an image was made, yet not initialised");
    }
    const std::string program = testing_support::readHostFile(h.program);
    FUZZ_CHECK(program.size() == kProgramSize,
               line + ": the program file is now " + std::to_string(program.size()) + " bytes");
    FUZZ_CHECK(program.find(std::string(messageMarker(), kMessageMarkerLength)) == kMessagesAt &&
                   program.find(std::string(responseMarker(), kResponseMarkerReach)) == kResponseAt,
               line + ": a marker of the program file moved");
    for (const auto& entry : fs::directory_iterator(fs::path(h.program).parent_path()))
        FUZZ_CHECK(entry.path() == h.program, line + " left " + entry.path().string());
    for (const auto& entry : fs::directory_iterator(h.base.path())) {
        std::string name = entry.path().filename().string();
        FUZZ_CHECK(name == "c" || name == "bin" || name == "e.img" || name == "blank.img",
                   line + " made " + name);
    }
}

// Every input starts from a volume known to check clean: one that no input changed
// needs no check of its own.
Host& host() {
    static Host h;
    static const bool sound = (checkLeftBehind(h, Image::Sample, "before any input"), true);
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
    if (size == 0) return 0;
    const auto state = static_cast<Image>(data[0] & 3);
    std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t zero = input.find('\0');
    std::string line = input.substr(0, zero);
    if (line.size() > 400) return 0;  // the host's shell passes longer words than DOS would
    TypedKeys typed = decodeTyped(zero == std::string::npos ? "" : input.substr(zero + 1));
    if (typed.keys.size() > 64) return 0;

    Host& h = host();

    // Another program at work on the image: the drive is not ready at the start. It lets
    // go once the program waits for its user, or never.
    std::unique_ptr<volume::Storage> holder;
    if (state == Image::HeldUntilWaited || state == Image::HeldThroughout) {
        holder = testing_support::fileStorage(h.image, false, false);
        FUZZ_CHECK(holder != nullptr, "the harness cannot hold the image");
    }
    pc::MachineConfig config;
    config.hostDrives = {{'C', h.c.string()}};
    config.opticalDrives = {{'E', {state == Image::Missing ? h.missing : h.image, 0}}};
    config.programFile = h.program;
    config.lockWaitMs = 0;  // an image in use is refused at once, never waited for
    // A monochrome display: on a colour one each screen moves word by word inside
    // retraces, a few thousand port reads a screen and most of an input's time, and the
    // only other thing colour changes is the cursor's shape. The screen's own tests
    // cover the colour move.
    config.videoMode = 7;
    pc::Machine& m = testing_support::bootTestMachine(config);
    m.keyboard().setSource([&m, &typed, &holder, state](bool wait) {
        if (wait && state == Image::HeldUntilWaited) holder.reset();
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
    holder.reset();
    if (h.watch.changed()) {
        checkLeftBehind(h, state, line);
        h.make();
    }
    return 0;
}
