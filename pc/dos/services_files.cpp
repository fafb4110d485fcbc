// Handle services: create, open, close, read, write, seek, date and time, attributes.
#include <array>
#include <string_view>

#include "pc/dos/console.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/memory_access.h"
#include "pc/dos/services.h"

namespace pc {

namespace {

// Names that DOS 3.3 takes for its character devices in any directory, whatever
// extension follows them.
std::optional<Device> deviceNamed(const DosPath& path) {
    if (path.components.empty()) return std::nullopt;
    std::string_view name = path.components.back();
    name = name.substr(0, name.find('.'));
    if (name == "CON") return Device::Console;
    constexpr std::array<std::string_view, 10> kNull{"NUL",  "AUX",  "PRN",  "COM1", "COM2",
                                                     "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
    for (auto n : kNull) {
        if (name == n) return Device::Null;
    }
    return std::nullopt;
}

struct Target {
    Drive* drive = nullptr;
    CleanPath clean;
};

DosResult<Target> fileTarget(Dos& dos, const Cpu& cpu) {
    DosResult<Target> result;
    auto clean = dos.cleanPath({cpu.dx, cpu.ds}, PathUse::File);
    if (!clean.ok()) {
        result.error = clean.error;
        return result;
    }
    if (clean.value.endsInSeparator) {
        result.error = DosError::PathNotFound;
        return result;
    }
    result.value.clean = clean.value;
    result.value.drive = dos.drive(clean.value.drive);
    if (!result.value.drive) result.error = DosError::InvalidDrive;
    return result;
}

ServiceResult addHandle(Dos& dos, std::unique_ptr<OpenHandle> handle) {
    auto added = dos.state().handles.add(std::move(handle));
    return added.ok() ? ServiceResult{added.value} : failed(added.error);
}

ServiceResult openDevice(Dos& dos, Device device, uint8_t access) {
    auto handle = std::make_unique<OpenHandle>();
    handle->device = device;
    handle->access = access;
    return addHandle(dos, std::move(handle));
}

bool handlesFull(Dos& dos) {
    for (uint16_t h = 0; h < HandleTable::kHandles; ++h) {
        if (!dos.state().handles.get(h)) return false;
    }
    return true;
}

// AH=3Ch: CX attributes, DS:DX name. A file that exists is emptied.
ServiceResult create(Dos& dos, Cpu& cpu) {
    auto target = fileTarget(dos, cpu);
    if (!target.ok()) return failed(target.error);
    if (auto device = deviceNamed(target.value.clean.path)) return openDevice(dos, *device, 2);
    if (handlesFull(dos)) return failed(DosError::TooManyOpenFiles);
    auto file = target.value.drive->create(target.value.clean.path, cpu.cx);
    if (!file.ok()) return failed(file.error);
    auto handle = std::make_unique<OpenHandle>();
    handle->file = std::move(file.value);
    handle->access = 2;
    handle->stampDue = true;
    return addHandle(dos, std::move(handle));
}

// AH=3Dh: AL access (bits 0-2; sharing and inheritance bits are accepted and have no
// effect, as on a machine without SHARE), DS:DX name.
ServiceResult open(Dos& dos, Cpu& cpu) {
    uint8_t access = cpu.al() & 7;
    if (access > 2) return failed(DosError::InvalidAccessCode);
    auto target = fileTarget(dos, cpu);
    if (!target.ok()) return failed(target.error);
    if (auto device = deviceNamed(target.value.clean.path)) return openDevice(dos, *device, access);
    if (handlesFull(dos)) return failed(DosError::TooManyOpenFiles);
    auto file = target.value.drive->open(target.value.clean.path, cpu.al());
    if (!file.ok()) return failed(file.error);
    auto handle = std::make_unique<OpenHandle>();
    handle->file = std::move(file.value);
    handle->access = access;
    return addHandle(dos, std::move(handle));
}

ServiceResult close(Dos& dos, Cpu& cpu) {
    DosError e = closeHandle(dos, cpu.bx);
    return e == DosError::None ? ServiceResult{cpu.ax} : failed(e);
}

// AH=3Fh: BX handle, CX bytes, DS:DX buffer; AX bytes read.
ServiceResult read(Dos& dos, Cpu& cpu) {
    OpenHandle* h = dos.state().handles.get(cpu.bx);
    if (!h) return failed(DosError::InvalidHandle);
    if (h->access == 1) return failed(DosError::AccessDenied);
    DosError e;
    std::span<uint8_t> buffer = dosBuffer({cpu.dx, cpu.ds}, cpu.cx, e);
    if (e != DosError::None) return failed(e);
    if (buffer.empty()) return ServiceResult{0};
    switch (h->device) {
        case Device::Console:
            return ServiceResult{static_cast<uint16_t>(readConsoleLine(dos, buffer))};
        case Device::Null:
            return ServiceResult{0};
        case Device::File:
            break;
    }
    auto n = h->file->read(buffer);
    return n.ok() ? ServiceResult{static_cast<uint16_t>(n.value)} : failed(n.error);
}

// AH=40h: BX handle, CX bytes, DS:DX data; AX bytes written (fewer: the disk is full).
// CX=0 makes the file end at the current position.
ServiceResult write(Dos& dos, Cpu& cpu) {
    OpenHandle* h = dos.state().handles.get(cpu.bx);
    if (!h) return failed(DosError::InvalidHandle);
    if (h->access == 0) return failed(DosError::AccessDenied);
    DosError e;
    std::span<uint8_t> data = dosBuffer({cpu.dx, cpu.ds}, cpu.cx, e);
    if (e != DosError::None) return failed(e);
    switch (h->device) {
        case Device::Console:
            writeConsole(dos, cpu.bx == 2 ? 2 : 1, data);
            return ServiceResult{cpu.cx};
        case Device::Null:
            return ServiceResult{cpu.cx};
        case Device::File:
            break;
    }
    h->stampDue = true;
    if (cpu.cx == 0) {
        DosError t = h->file->truncate();
        return t == DosError::None ? ServiceResult{0} : failed(t);
    }
    auto n = h->file->write(data);
    return n.ok() ? ServiceResult{static_cast<uint16_t>(n.value)} : failed(n.error);
}

// AH=42h: BX handle, AL origin (0 start, 1 current, 2 end), CX:DX signed offset;
// DX:AX the new position.
ServiceResult seek(Dos& dos, Cpu& cpu) {
    OpenHandle* h = dos.state().handles.get(cpu.bx);
    if (!h) return failed(DosError::InvalidHandle);
    if (cpu.al() > 2) return failed(DosError::InvalidFunction);
    if (h->device != Device::File) {
        cpu.dx = 0;
        return ServiceResult{0};
    }
    auto offset = static_cast<int32_t>((uint32_t{cpu.cx} << 16) | cpu.dx);
    auto position = h->file->seek(offset, cpu.al());
    if (!position.ok()) return failed(position.error);
    cpu.dx = static_cast<uint16_t>(position.value >> 16);
    return ServiceResult{static_cast<uint16_t>(position.value)};
}

// AX=5700h: CX time, DX date of BX. AX=5701h: sets them from CX and DX.
ServiceResult fileTime(Dos& dos, Cpu& cpu) {
    OpenHandle* h = dos.state().handles.get(cpu.bx);
    if (!h) return failed(DosError::InvalidHandle);
    if (cpu.al() > 1) return failed(DosError::InvalidFunction);
    if (h->device != Device::File) {
        volume::DosStamp now = dosStampOf(dos.now());
        if (cpu.al() == 0) cpu.cx = now.time, cpu.dx = now.date;
        return ServiceResult{cpu.ax};
    }
    if (cpu.al() == 1) {
        DosError e = h->file->setTimestamp(cpu.cx, cpu.dx);
        if (e != DosError::None) return failed(e);
        h->stampDue = false;
        return ServiceResult{cpu.ax};
    }
    auto stamp = h->file->timestamp();
    if (!stamp.ok()) return failed(stamp.error);
    cpu.cx = static_cast<uint16_t>(stamp.value);
    cpu.dx = static_cast<uint16_t>(stamp.value >> 16);
    return ServiceResult{cpu.ax};
}

// AX=4300h: CX the attributes of DS:DX. Changing them (4301h) is not offered.
ServiceResult attributes(Dos& dos, Cpu& cpu) {
    if (cpu.al() != 0) return failed(DosError::InvalidFunction);
    auto target = fileTarget(dos, cpu);
    if (!target.ok()) return failed(target.error);
    auto a = target.value.drive->attributes(target.value.clean.path);
    if (!a.ok()) return failed(a.error);
    cpu.cx = a.value;
    return ServiceResult{cpu.ax};
}

}  // namespace

DosError closeHandle(Dos& dos, uint16_t handle) {
    std::unique_ptr<OpenHandle> h = dos.state().handles.take(handle);
    if (!h) return DosError::InvalidHandle;
    if (h->device != Device::File) return DosError::None;
    if (h->stampDue) {
        volume::DosStamp now = dosStampOf(dos.now());
        h->file->setTimestamp(now.time, now.date);
    }
    return h->file->close();
}

void addFileServices(ServiceTable& table) {
    table[0x3C] = create;
    table[0x3D] = open;
    table[0x3E] = close;
    table[0x3F] = read;
    table[0x40] = write;
    table[0x42] = seek;
    table[0x43] = attributes;
    table[0x57] = fileTime;
}

}  // namespace pc
