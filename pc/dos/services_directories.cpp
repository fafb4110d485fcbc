// Drives and directories: current drive and directory, free space, the disk transfer
// area, find first and find next.
#include <algorithm>
#include <cstring>

#include "pc/dos/dos.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/memory_access.h"
#include "pc/dos/services.h"

namespace pc {

namespace {

constexpr uint8_t kVolumeLabel = 0x08, kDirectory = 0x10;

// AH=19h: AL the current drive (0 = A).
ServiceResult currentDrive(Dos& dos, Cpu& cpu) {
    return ServiceResult{Cpu::hiLo(cpu.ah(), static_cast<uint8_t>(dos.state().currentDrive - 'A'))};
}

// AH=0Eh: DL the new current drive (0 = A), ignored when there is no such drive;
// AL the number of drive letters (at least 5, as with DOS's default LASTDRIVE).
ServiceResult selectDrive(Dos& dos, Cpu& cpu) {
    if (cpu.dl() < 26 && dos.drive(static_cast<char>('A' + cpu.dl()))) {
        dos.state().currentDrive = static_cast<char>('A' + cpu.dl());
    }
    uint8_t letters = 5;
    for (uint8_t i = 0; i < 26; ++i) {
        if (dos.drive(static_cast<char>('A' + i))) letters = std::max<uint8_t>(letters, i + 1);
    }
    return ServiceResult{Cpu::hiLo(cpu.ah(), letters)};
}

ServiceResult setDta(Dos& dos, Cpu& cpu) {
    dos.state().dta = {cpu.dx, cpu.ds};
    return ServiceResult{cpu.ax};
}

ServiceResult getDta(Dos& dos, Cpu& cpu) {
    cpu.es = dos.state().dta.segment;
    cpu.bx = dos.state().dta.offset;
    return ServiceResult{cpu.ax};
}

// AH=36h: DL drive (0 default). AX sectors per cluster, BX free clusters, CX bytes
// per sector, DX clusters; AX=FFFFh for a drive that is not there (carry is not used).
ServiceResult freeSpace(Dos& dos, Cpu& cpu) {
    char letter = driveLetterOf(dos, cpu.dl());
    auto space =
        letter ? dos.drive(letter)->freeSpace() : DosResult<FreeSpace>{{}, DosError::InvalidDrive};
    if (!space.ok()) {
        dos.recordError(space.error);
        return ServiceResult{0xFFFF};
    }
    cpu.bx = space.value.availableClusters;
    cpu.cx = space.value.bytesPerSector;
    cpu.dx = space.value.totalClusters;
    return ServiceResult{space.value.sectorsPerCluster};
}

// AH=3Bh: DS:DX the new current directory of its drive.
ServiceResult changeDirectory(Dos& dos, Cpu& cpu) {
    auto clean = dos.cleanPath({cpu.dx, cpu.ds}, PathUse::Directory);
    if (!clean.ok()) return failed(clean.error);
    Drive* d = dos.drive(clean.value.drive);
    if (!d->isDirectory(clean.value.path)) {
        const DosError why = d->readiness();
        return failed(why != DosError::None ? why : DosError::PathNotFound);
    }
    dos.state().currentDirectories[clean.value.drive - 'A'] = clean.value.path;
    return ServiceResult{cpu.ax};
}

// AH=47h: DL drive (0 default), DS:SI a 64-byte buffer for its current directory
// without drive and leading backslash. AX=0100h on success, as DOS 3.3 leaves it.
ServiceResult getCurrentDirectory(Dos& dos, Cpu& cpu) {
    char letter = driveLetterOf(dos, cpu.dl());
    if (!letter) return failed(DosError::InvalidDrive);
    DosError e;
    std::span<uint8_t> buffer = dosBuffer({cpu.si, cpu.ds}, kMaxDirectoryText + 1, e);
    if (buffer.empty()) return failed(e);
    e = writeAsciiz({cpu.si, cpu.ds}, directoryText(dos.state().currentDirectories[letter - 'A']));
    return e == DosError::None ? ServiceResult{0x0100} : failed(e);
}

struct Search {
    char drive;
    FcbName pattern;
    uint8_t attributes;
    uint16_t directoryId;
};

void putName(uint8_t* field, const std::string& name) {
    std::memset(field, 0, 13);
    std::memcpy(field, name.data(), std::min<size_t>(name.size(), 12));
}

// The volume label in a name field: eleven characters shown as 8.3.
std::string labelAsName(std::string label) {
    if (label.size() > 11) label.resize(11);
    return label.size() > 8 ? label.substr(0, 8) + "." + label.substr(8) : label;
}

// The listing of a search's directory with "." and ".." first below the root, as
// they are real entries there.
DosResult<std::vector<DirEntry>> listingWithDots(Drive& drive, const DosPath& directory) {
    auto entries = drive.list(directory);
    if (!entries.ok() || directory.components.empty()) return entries;
    DirEntry self{".", kDirectory, 0, 0, 0};
    DosPath parent{{directory.components.begin(), directory.components.end() - 1}, {}};
    auto siblings = drive.list(parent);
    if (siblings.ok()) {
        for (const DirEntry& e : siblings.value) {
            if (e.name == directory.components.back()) self.time = e.time, self.date = e.date;
        }
    }
    DirEntry up = self;
    up.name = "..";
    entries.value.insert(entries.value.begin(), {self, up});
    return entries;
}

// Fills the DTA with the first entry at or after `index` that matches; false when
// there is none.
bool findFrom(uint8_t* dta, const Search& search, const std::vector<DirEntry>& entries,
              size_t index) {
    for (size_t i = index; i < entries.size(); ++i) {
        const DirEntry& e = entries[i];
        if (!attributesMatch(e.attributes, search.attributes)) continue;
        if (!fcbMatch(search.pattern, fcbName(e.name))) continue;
        dta[dta::kDrive] = static_cast<uint8_t>(search.drive - 'A' + 1);
        std::memcpy(dta + dta::kPattern, search.pattern.data(), 11);
        dta[dta::kSearchAttributes] = search.attributes;
        putLe16(dta + dta::kNextIndex, static_cast<uint16_t>(i + 1));
        putLe16(dta + dta::kNextIndexHigh, static_cast<uint16_t>((i + 1) >> 16));
        putLe16(dta + dta::kDirectoryId, search.directoryId);
        dta[dta::kTag] = dta::kTagValue;
        dta[dta::kAttributes] = e.attributes;
        putLe16(dta + dta::kTime, e.time);
        putLe16(dta + dta::kDate, e.date);
        putLe32(dta + dta::kSize, e.size);
        putName(dta + dta::kName, e.name);
        return true;
    }
    return false;
}

// AH=4Eh: CX attributes, DS:DX the search text; the first match goes to the DTA.
// Attribute 08h alone asks for the volume label of the drive's root.
ServiceResult findFirst(Dos& dos, Cpu& cpu) {
    // DOS 3 and later answer "no more files" when nothing matches; DOS 2 "file not found".
    DosError none = dos.state().versionMajor >= 3 ? DosError::NoMoreFiles : DosError::FileNotFound;
    DosError e;
    uint8_t* dta = dosBuffer(dos.state().dta, dta::kBytes, e).data();
    if (!dta) return failed(e);
    auto clean = dos.cleanPath({cpu.dx, cpu.ds}, PathUse::Search);
    if (!clean.ok()) return failed(clean.error);
    Drive& drive = *dos.drive(clean.value.drive);
    DosPath directory = clean.value.path;
    if (directory.components.empty() || clean.value.endsInSeparator) return failed(none);
    std::string name = directory.components.back();
    directory.components.pop_back();
    Search search{clean.value.drive, fcbName(name), static_cast<uint8_t>(cpu.cx), 0};

    if (search.attributes == kVolumeLabel) {
        auto label = drive.volumeLabel();
        if (!directory.components.empty() || !label || label->empty()) return failed(none);
        std::string shown = labelAsName(*label);
        if (!fcbMatch(search.pattern, fcbName(shown))) return failed(none);
        volume::DosStamp now = dosStampOf(dos.now());
        DirEntry entry{shown, kVolumeLabel, now.time, now.date, 0};
        // Index past the only entry: find next ends the search.
        findFrom(dta, search, {entry}, 0);
        return ServiceResult{cpu.ax};
    }
    search.attributes &= static_cast<uint8_t>(~kVolumeLabel);
    search.directoryId = dos.state().searches.idOf(search.drive, directory);
    auto entries = listingWithDots(drive, directory);
    if (!entries.ok()) return failed(DosError::PathNotFound);
    bool found = findFrom(dta, search, entries.value, 0);
    dos.state().searches.storeListing(search.directoryId, std::move(entries.value));
    return found ? ServiceResult{cpu.ax} : failed(none);
}

// AH=4Fh: the next match of the search whose state the DTA holds.
ServiceResult findNext(Dos& dos, Cpu& cpu) {
    DosError e;
    uint8_t* dta = dosBuffer(dos.state().dta, dta::kBytes, e).data();
    if (!dta) return failed(e);
    uint16_t id = le16(dta + dta::kDirectoryId);
    auto directory = dos.state().searches.directory(id);
    if (dta[dta::kTag] != dta::kTagValue || !directory) return failed(DosError::NoMoreFiles);
    Search search{directory->first, {}, dta[dta::kSearchAttributes], id};
    std::memcpy(search.pattern.data(), dta + dta::kPattern, 11);
    const std::vector<DirEntry>* entries = dos.state().searches.listing(id);
    if (!entries) {
        Drive* drive = dos.drive(search.drive);
        auto fresh = drive ? listingWithDots(*drive, directory->second)
                           : DosResult<std::vector<DirEntry>>{{}, DosError::NoMoreFiles};
        if (!fresh.ok()) return failed(DosError::NoMoreFiles);
        dos.state().searches.storeListing(id, std::move(fresh.value));
        entries = dos.state().searches.listing(id);
    }
    size_t next = le16(dta + dta::kNextIndex) | size_t{le16(dta + dta::kNextIndexHigh)} << 16;
    if (!findFrom(dta, search, *entries, next)) {
        return failed(DosError::NoMoreFiles);
    }
    return ServiceResult{cpu.ax};
}

}  // namespace

void addDirectoryServices(ServiceTable& table) {
    table[0x0E] = selectDrive;
    table[0x19] = currentDrive;
    table[0x1A] = setDta;
    table[0x2F] = getDta;
    table[0x36] = freeSpace;
    table[0x3B] = changeDirectory;
    table[0x47] = getCurrentDirectory;
    table[0x4E] = findFirst;
    table[0x4F] = findNext;
}

}  // namespace pc
