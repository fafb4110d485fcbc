// Version, country, vectors, extended error, clock, device control and the end.
#include "pc/dos/dos.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/memory_access.h"
#include "pc/dos/services.h"
#include "pc/handlers.h"
#include "pc/machine.h"

namespace pc {

namespace {

// AH=30h: AL major, AH minor version; BH the maker (0), BL:CX no serial number.
ServiceResult version(Dos& dos, Cpu& cpu) {
    cpu.bx = 0;
    cpu.cx = 0;
    return ServiceResult{Cpu::hiLo(dos.state().versionMinor, dos.state().versionMajor)};
}

// AH=38h: DS:DX a buffer for the country information; AL=0 the current country,
// AL=1..FEh that country, AL=FFh the country in BX. DX=FFFFh sets the current country
// instead (DOS 3). BX the country's code.
ServiceResult country(Dos& dos, Cpu& cpu) {
    DosState& s = dos.state();
    uint16_t code = cpu.al() == 0 ? s.country->code : cpu.al() == 0xFF ? cpu.bx : cpu.al();
    const Country* c = findCountry(code);
    if (!c || (s.versionMajor < 3 && cpu.al() != 0)) return failed(DosError::FileNotFound);
    if (cpu.dx == 0xFFFF && s.versionMajor >= 3) {
        s.country = c;
        s.clock24 = dos.machine().config().hourForm == 0 ? c->clock24
                                                         : dos.machine().config().hourForm == 24;
        return ServiceResult{c->code};
    }
    DosError e;
    auto buffer =
        dosBuffer({cpu.dx, cpu.ds}, static_cast<uint32_t>(countryInfoSize(s.versionMajor)), e);
    if (e != DosError::None) return failed(e);
    bool clock24 = c == s.country ? s.clock24 : c->clock24;
    fillCountryInfo(*c, clock24, s.versionMajor, buffer.data(), s.caseMapRoutine);
    cpu.bx = c->code;
    return ServiceResult{c->code};
}

// AH=25h: vector AL := DS:DX.
ServiceResult setInterruptVector(Dos&, Cpu& cpu) {
    setVector(cpu.al(), {cpu.dx, cpu.ds});
    return ServiceResult{cpu.ax};
}

// AH=35h: ES:BX := vector AL.
ServiceResult getInterruptVector(Dos&, Cpu& cpu) {
    FarAddress a = getVector(cpu.al());
    cpu.es = a.segment;
    cpu.bx = a.offset;
    return ServiceResult{cpu.ax};
}

// AH=59h: AX the code of the last error, BH its class, BL the suggested action, CH its
// locus. Offered whatever the version, as DOS 3.3 does.
ServiceResult extendedError(Dos& dos, Cpu& cpu) {
    const ExtendedError& e = dos.state().lastError;
    cpu.bx = Cpu::hiLo(e.errorClass, e.action);
    cpu.cx = Cpu::hiLo(e.locus, 0);
    return ServiceResult{static_cast<uint16_t>(e.code)};
}

// AH=2Ah: CX year, DH month, DL day, AL day of the week (0 = Sunday).
ServiceResult getDate(Dos& dos, Cpu& cpu) {
    DateTime now = dos.now();
    std::time_t moment = momentOf(DateTime{now.year, now.month, now.day, 12, 0, 0, 0});
    std::tm tm{};
    localtime_r(&moment, &tm);
    cpu.cx = now.year;
    cpu.dx = Cpu::hiLo(now.month, now.day);
    return ServiceResult{Cpu::hiLo(cpu.ah(), static_cast<uint8_t>(tm.tm_wday))};
}

// AH=2Ch: CH hour, CL minute, DH second, DL hundredths.
ServiceResult getTime(Dos& dos, Cpu& cpu) {
    DateTime now = dos.now();
    cpu.cx = Cpu::hiLo(now.hour, now.minute);
    cpu.dx = Cpu::hiLo(now.second, now.hundredths);
    return ServiceResult{cpu.ax};
}

// AX=4400h: DX the device information of handle BX. A character device has bit 7 set
// (CON: standard input and output, special, not at its end; NUL: bit 2); a file has it
// clear and its drive in bits 0 to 5. Standard input or output redirected on the host is
// a file.
ServiceResult deviceInformation(Dos& dos, Cpu& cpu) {
    OpenHandle* h = dos.state().handles.get(cpu.bx);
    if (!h) return failed(DosError::InvalidHandle);
    constexpr uint16_t kConsole = 0x80D3, kNull = 0x8084;
    const bool redirected = (cpu.bx == 0 && dos.state().inputRedirected) ||
                            (cpu.bx == 1 && dos.state().outputRedirected);
    bool console = h->device == Device::Console && !redirected;
    cpu.dx = console                     ? kConsole
             : h->device == Device::Null ? kNull
                                         : static_cast<uint16_t>(dos.state().currentDrive - 'A');
    return ServiceResult{cpu.dx};
}

// AX=4404h (receive) / 4405h (send): CX bytes at DS:DX to the driver of drive BL
// (0 = current). A drive without a driver that takes such requests refuses them.
ServiceResult deviceControl(Dos& dos, Cpu& cpu) {
    if (cpu.al() == 0) return deviceInformation(dos, cpu);
    if (cpu.al() != 4 && cpu.al() != 5) return failed(DosError::InvalidFunction);
    char letter = driveLetterOf(dos, cpu.bl());
    if (!letter) return failed(DosError::InvalidDrive);
    DosError e;
    dosBuffer({cpu.dx, cpu.ds}, cpu.cx, e);
    if (e != DosError::None) return failed(e);
    e = dos.drive(letter)->deviceControl(cpu.al() == 4, {cpu.dx, cpu.ds}, cpu.cx);
    return e == DosError::None ? ServiceResult{cpu.cx} : failed(e);
}

// AH=4Ch: the program ends with exit code AL.
ServiceResult terminate(Dos& dos, Cpu& cpu) {
    dos.closeAllHandles();
    exitProgram(cpu.al());
}

}  // namespace

void addSystemServices(ServiceTable& table) {
    table[0x25] = setInterruptVector;
    table[0x2A] = getDate;
    table[0x2C] = getTime;
    table[0x30] = version;
    table[0x35] = getInterruptVector;
    table[0x38] = country;
    table[0x44] = deviceControl;
    table[0x4C] = terminate;
    table[0x59] = extendedError;
}

}  // namespace pc
