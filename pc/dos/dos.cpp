#include "pc/dos/dos.h"

#include <unistd.h>

#include <filesystem>

#include "pc/dos/dos_state.h"
#include "pc/dos/memory_access.h"
#include "pc/dos/services.h"
#include "pc/drives/host_drive.h"
#include "pc/drives/host_names.h"
#include "pc/handlers.h"
#include "pc/machine.h"

namespace pc {

namespace {

const ServiceTable& services() {
    static const ServiceTable table = [] {
        ServiceTable t{};
        addConsoleServices(t);
        addFileServices(t);
        addDirectoryServices(t);
        addSystemServices(t);
        return t;
    }();
    return table;
}

std::string runningExecutable() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

}  // namespace

Dos::Dos(Machine& machine) : machine_(machine), state_(std::make_unique<DosState>()) {}
Dos::~Dos() = default;

void Dos::install() {
    const MachineConfig& config = machine_.config();
    DosState& s = *state_;
    s.versionMajor = config.dosMajor;
    s.versionMinor = config.dosMinor;
    // Handle 1 is the host's standard output: the console device when that is the
    // terminal, a file when the host redirected it (to a file, a pipe, /dev/null).
    s.outputRedirected = !config.captureOutput && !::isatty(STDOUT_FILENO);
    s.inputRedirected = config.inputRedirected;
    s.country = findCountry(config.country);
    if (!s.country) s.country = findCountry(uint16_t{1});
    s.clock24 = config.hourForm == 0 ? s.country->clock24 : config.hourForm == 24;
    if (config.fixedClock) {
        DateTime fixed = *config.fixedClock;
        s.clock = [fixed] { return fixed; };
    } else {
        s.clock = hostLocalTime;
    }
    s.currentDrive = config.currentDrive;
    s.dta = kDefaultDta;

    Handlers& handlers = machine_.handlers();
    setVector(0x21, handlers.add([this](Cpu& cpu) { dispatch(cpu); }));
    // DOS's own Ctrl-C handler ends the program.
    setVector(0x23, handlers.add([](Cpu&) { exitProgram(kCtrlCExitCode); }));
    // The country information's case-mapping routine: characters stay as they are.
    s.caseMapRoutine = handlers.add([](Cpu&) {});

    for (const auto& [letter, directory] : config.hostDrives) {
        std::string error;
        if (auto d = HostDrive::mount(directory, error)) mountDrive(letter, std::move(d));
    }
    mountProgramDrive();
    machine_.atExit([this] { closeAllHandles(); });
}

void Dos::mountProgramDrive() {
    const MachineConfig& config = machine_.config();
    std::filesystem::path file =
        config.programFile.empty() ? runningExecutable() : config.programFile;
    char letter = config.programDrive;
    if (file.empty() || drive(letter) || config.opticalDrives.count(letter)) return;
    std::string error;
    auto d =
        HostDrive::mount(file.parent_path().empty() ? "." : file.parent_path().string(), error);
    if (!d) return;
    mountDrive(letter, std::move(d));
    if (auto name = dosNameOfHost(file.filename().string())) {
        state_->programPath = std::string(1, letter) + ":\\" + *name;
    }
}

void Dos::mountDrive(char letter, std::unique_ptr<Drive> drive) {
    if (letter < 'A' || letter > 'Z') return;
    drives_[letter - 'A'] = std::move(drive);
    state_->currentDirectories[letter - 'A'] = DosPath{};
}

Drive* Dos::drive(char letter) {
    return letter >= 'A' && letter <= 'Z' ? drives_[letter - 'A'].get() : nullptr;
}

void Dos::idle() {
    for (auto& d : drives_)
        if (d) d->idle();
}

DateTime Dos::now() const {
    return state_->clock();
}
void Dos::setClock(ClockSource source) {
    state_->clock = std::move(source);
}
const std::string& Dos::programPath() const {
    return state_->programPath;
}

void Dos::closeAllHandles() {
    for (uint16_t h = 0; h < HandleTable::kHandles; ++h) {
        OpenHandle* open = state_->handles.get(h);
        if (open && open->device == Device::File) closeHandle(*this, h);
    }
}

DosResult<CleanPath> Dos::cleanPath(FarAddress text, PathUse use) {
    DosResult<CleanPath> result;
    auto raw = readAsciiz(text, kMaxPathText, DosError::PathNotFound);
    if (!raw.ok()) {
        result.error = raw.error;
        return result;
    }
    return cleanDosPath(
        raw.value, state_->currentDrive,
        [this](char letter) -> const DosPath* {
            return drive(letter) ? &state_->currentDirectories[letter - 'A'] : nullptr;
        },
        use);
}

void Dos::recordError(DosError error) {
    state_->lastError = describeError(error);
}

void Dos::dispatch(Cpu& cpu) {
    Service service = services()[cpu.ah()];
    ServiceResult r = service ? service(*this, cpu) : failed(DosError::InvalidFunction);
    if (r.ok()) {
        cpu.carry = false;
        cpu.ax = r.value;
    } else {
        cpu.carry = true;
        cpu.ax = static_cast<uint16_t>(r.error);
        recordError(r.error);
    }
}

char driveLetterOf(Dos& dos, uint8_t number) {
    char letter = number == 0 ? dos.state().currentDrive : static_cast<char>('A' + number - 1);
    return number <= 26 && dos.drive(letter) ? letter : '\0';
}

}  // namespace pc
