#include "pc/optical/optical_driver.h"

#include <cerrno>
#include <cstdio>

#include "pc/dos/dos.h"
#include "pc/machine.h"
#include "pc/optical/optical_drive.h"
#include "pc/optical/resident_stub.h"
#include "volume/volume.h"

namespace pc {

namespace {
constexpr uint8_t kDriveQuery = 0xFF;
constexpr uint8_t kNotMine = 0x01;
constexpr uint8_t kUnknownRequest = 0xFF;

char upperLetter(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string waitText(uint32_t ms) {
    return ms % 1000 ? std::to_string(ms) + " ms" : std::to_string(ms / 1000) + " s";
}
}  // namespace

void OpticalDriver::install() {
    const MachineConfig& config = machine_.config();
    optical::setEntryPointer({0, 0});
    if (config.driver == DriverKind::None) return;

    if (config.driver == DriverKind::OtherOptic) {
        // Some other optical driver: it speaks a protocol of its own, so every call
        // this program could make is refused.
        optical::writeStub(optical::kOtherOpticalSignature);
        machine_.handlers().place(optical::kDriverEntry, [](Cpu& cpu) {
            cpu.setAl(kUnknownRequest);
            cpu.carry = true;
        });
        optical::setEntryPointer(optical::kDriverEntry);
        return;
    }

    optical::writeStub(optical::kFileSystemSignature);
    machine_.handlers().place(optical::kDriverEntry, [this](Cpu& cpu) { entry(cpu); });
    optical::setEntryPointer(optical::kDriverEntry);

    for (const auto& [configured, drive] : config.opticalDrives) {
        char letter = upperLetter(configured);
        if (letter < 'A' || letter > 'Z') continue;
        std::string problem, note;
        // Said when a wait begins, at start-up or at the first write: a drive that seems
        // to hang says why.
        volume::LockWait wait{
            std::chrono::milliseconds(config.lockWaitMs),
            [this, letter, image = drive.image, ms = config.lockWaitMs] {
                std::string line = std::string("util7d40: optical drive ") + letter + ": " + image +
                                   ": another program is using the image; waiting " + "up to " +
                                   waitText(ms) + " for it\n";
                machine_.consoleWrite(2,
                                      {reinterpret_cast<const uint8_t*>(line.data()), line.size()});
            }};
        std::unique_ptr<volume::Volume> mounted = optical::mountImage(drive, problem, note, wait);
        drives_[letter] = problem;
        const bool inUse = !mounted && problem == volume::describeSystemError(EWOULDBLOCK);
        // A note on a volume that is ready (damage, a torn tail to cut, an interrupted
        // erasure) is said at the first use. Every other word waits until the drive is
        // found not ready, so that a drive the user never touches never speaks, nor a
        // blank disc that OPINIT initialises.
        bool atFirstUse = mounted && mounted->initialised() && !note.empty();
        auto opticalDrive = std::make_unique<optical::OpticalDrive>(letter, std::move(mounted));
        opticalDrive->volume().describe(
            std::string("optical drive ") + letter + ": " + drive.image,
            problem.empty() ? note : problem + "; the drive is not ready", atFirstUse);
        // Another program was writing the image: once it is done, the drive is ready.
        if (inUse)
            opticalDrive->volume().retryWith(
                [this, letter, setting = drive, wait](std::string& problem, std::string& note) {
                    auto mounted = optical::mountImage(setting, problem, note, wait);
                    drives_[letter] = problem;
                    return mounted;
                });
        machine_.dos().mountDrive(letter, std::move(opticalDrive));
    }
}

std::string OpticalDriver::driveProblem(char letter) const {
    auto it = drives_.find(upperLetter(letter));
    return it == drives_.end() ? std::string() : it->second;
}

void OpticalDriver::entry(Cpu& cpu) const {
    if (cpu.dh() != kDriveQuery) {
        cpu.setAl(kUnknownRequest);
        cpu.carry = true;
        return;
    }
    // DL is a drive number, A = 1; a drive of the driver answers 0 also when its
    // volume is not ready (the requests then say so).
    char letter = static_cast<char>(cpu.dl() + 64);
    bool mine = cpu.dl() >= 1 && cpu.dl() <= 26 && drives_.count(letter) != 0;
    cpu.setAl(mine ? 0 : kNotMine);
    cpu.carry = false;
}

namespace optical {

std::unique_ptr<volume::Volume> mountImage(const OpticalDriveConfig& config, std::string& problem,
                                           std::string& note, volume::LockWait wait) {
    problem.clear();
    note.clear();
    if (config.image.empty()) {
        problem = "no image file is configured";
        return nullptr;
    }
    // Locked shared until the first write, so that other readers (another listing, the
    // host tool) can use the image meanwhile. An image that cannot be written is mounted
    // read-only. A missing one is a blank disc in the drive: nothing is made until the
    // first write, so a mistyped name leaves no file behind.
    std::unique_ptr<volume::Storage> storage;
    volume::Status opened = volume::openSharedFileStorage(config.image, storage, wait);
    if (opened == volume::Code::AccessDenied)
        opened = volume::openFileStorage(config.image, false, true, storage, wait);
    bool blank = false;
    if (opened == volume::Code::NotFound) {
        storage = volume::blankImageStorage(config.image, config.capacity);
        blank = true;
    }
    if (!storage) {
        problem = opened.message();
        return nullptr;
    }
    volume::Status mountedAs;
    std::string found;
    std::unique_ptr<volume::Volume> mounted =
        volume::Volume::mount(std::move(storage), config.capacity, mountedAs, &found);
    if (!mounted) {
        problem = mountedAs.message();
        return nullptr;
    }
    // Damage costs only what it touches: what verifies is served, read-only, and the
    // mount's status says where the damage is.
    // What the mount found and did besides (a torn tail to cut, an interrupted erasure
    // finished or left unfinished) is said as well: nothing is cut or finished unsaid.
    if (mountedAs == volume::Code::Corrupt)
        note = "the image is damaged: " + mountedAs.message();
    else if (blank)
        note = "no such file: the drive holds a blank disc, and OPINIT makes the image";
    else if (!mounted->initialised())
        note = "a blank disc: the volume is not initialised (OPINIT initialises it)";
    if (!found.empty()) note = found + (note.empty() ? "" : "; " + note);
    return mounted;
}

}  // namespace optical

}  // namespace pc
