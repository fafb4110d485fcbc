// The machine configuration: defaults, then the file named by UTIL_MACHINE, then
// UTIL_* environment variables (docs/machine.md describes both).
#include "pc/machine_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string_view>

#include "common/sizes.h"
#include "common/unique_fd.h"
#include "pc/dos/country.h"

extern char** environ;

namespace pc {

namespace {

namespace fs = std::filesystem;

// Where a setting came from, for relative paths and for messages.
struct Origin {
    fs::path base;      // relative host paths are taken from here
    std::string where;  // "machine.cfg:3" or "UTIL_COUNTRY"
};

std::string trimmed(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool parseNumber(const std::string& text, uint64_t& value, int base = 10) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, base);
    if (errno || *end || text[0] == '-' || text[0] == '+') return false;
    value = v;
    return true;
}

// A byte in decimal, or in hexadecimal as FCh, 0xFC or FC (two hex digits).
bool parseByte(std::string text, uint8_t& value) {
    uint64_t v = 0;
    bool ok;
    if (text.size() > 2 && (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X")) {
        ok = parseNumber(text.substr(2), v, 16);
    } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
        ok = parseNumber(text.substr(0, text.size() - 1), v, 16);
    } else {
        ok = parseNumber(text, v, 10);
    }
    if (!ok || v > 0xFF) return false;
    value = static_cast<uint8_t>(v);
    return true;
}

bool parseFlag(const std::string& text, bool& value) {
    std::string t = lower(text);
    if (t == "yes" || t == "on" || t == "true" || t == "1") return value = true, true;
    if (t == "no" || t == "off" || t == "false" || t == "0") return value = false, true;
    return false;
}

bool parseLetter(std::string text, char& letter) {
    if (text.size() == 2 && text[1] == ':') text.pop_back();
    if (text.size() != 1 || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return true;
}

std::string hostPath(const Origin& origin, const std::string& value) {
    fs::path p(value);
    return (p.is_absolute() ? p : origin.base / p).lexically_normal().string();
}

// "1985-03-07 14:05:30".
bool parseDateTime(const std::string& text, DateTime& t) {
    unsigned y, mo, d, h, mi, s;
    char tail;
    if (std::sscanf(text.c_str(), "%4u-%2u-%2u %2u:%2u:%2u%c", &y, &mo, &d, &h, &mi, &s, &tail) !=
        6)
        return false;
    // A day the month does not have (31 April, 29 February 1985) is no date either.
    using namespace std::chrono;
    if (y < 1980 || y > 2107 ||
        !year_month_day{year(static_cast<int>(y)), month(mo), day(d)}.ok() || h > 23 || mi > 59 ||
        s > 59)
        return false;
    t = DateTime{static_cast<uint16_t>(y),
                 static_cast<uint8_t>(mo),
                 static_cast<uint8_t>(d),
                 static_cast<uint8_t>(h),
                 static_cast<uint8_t>(mi),
                 static_cast<uint8_t>(s),
                 0};
    return true;
}

using Apply = bool (*)(MachineConfig& c, char letter, const std::string& value,
                       const Origin& origin, std::string& error);

struct Setting {
    const char* name;
    bool takesLetter;  // "drive D", "optical E"
    Apply apply;
};

bool expected(std::string& error, const std::string& value, const char* what) {
    error = "'" + value + "' is not " + what;
    return false;
}

constexpr uint32_t kConventionalBytes = uint32_t{0xA000 - 0x1800} * 16;

const std::array kSettings{
    Setting{"drive", true,
            [](MachineConfig& c, char letter, const std::string& v, const Origin& o, std::string&) {
                if (lower(v) == "none") {
                    c.hostDrives.erase(letter);
                } else {
                    c.hostDrives[letter] = hostPath(o, v);
                    if (letter == c.defaultOpticalDrive) c.opticalDrives.erase(letter);
                }
                return true;
            }},
    Setting{
        "optical", true,
        [](MachineConfig& c, char letter, const std::string& v, const Origin& o, std::string& e) {
            if (letter == c.defaultOpticalDrive) c.defaultOpticalDrive = 0;
            if (lower(v) == "none") {
                c.opticalDrives.erase(letter);
                return true;
            }
            size_t comma = v.find(',');
            OpticalDriveConfig d;
            std::string image = trimmed(v.substr(0, comma));
            if (image.empty()) return expected(e, v, "an image file and optional capacity");
            d.image = hostPath(o, image);
            if (comma != std::string::npos &&
                !common::parseSize(trimmed(v.substr(comma + 1)), d.capacity))
                return expected(e, trimmed(v.substr(comma + 1)), "a capacity such as 650M");
            c.opticalDrives[letter] = d;
            return true;
        }},
    Setting{"current-drive", false,
            [](MachineConfig& c, char, const std::string& v, const Origin&, std::string& e) {
                return parseLetter(v, c.currentDrive) || expected(e, v, "a drive letter");
            }},
    Setting{"program-drive", false,
            [](MachineConfig& c, char, const std::string& v, const Origin&, std::string& e) {
                return parseLetter(v, c.programDrive) || expected(e, v, "a drive letter");
            }},
    Setting{"program", false,
            [](MachineConfig& c, char, const std::string& v, const Origin& o, std::string&) {
                c.programFile = hostPath(o, v);
                return true;
            }},
    Setting{"country", false,
            [](MachineConfig& c, char, const std::string& v, const Origin&, std::string& e) {
                uint64_t code = 0;
                const Country* country = parseNumber(v, code) && code <= 0xFFFF
                                             ? findCountry(static_cast<uint16_t>(code))
                                             : findCountry(lower(v));
                if (!country)
                    return expected(
                        e, v,
                        "a known country (us, uk, de, se, jp, ... or 1, 44, 49, 46, 81, ...)");
                c.country = country->code;
                return true;
            }},
    Setting{"output-charset", false,
            [](MachineConfig& c, char, const std::string& v, const Origin&, std::string& e) {
                std::string t = lower(v);
                if (t != "locale" && t != "cp437") return expected(e, v, "locale or cp437");
                c.rawOutput = t == "cp437";
                return true;
            }},
    Setting{"hour-form", false,
            [](MachineConfig& c, char, const std::string& v, const Origin&, std::string& e) {
                std::string t = lower(v);
                if (t == "12" || t == "24" || t == "country") {
                    c.hourForm = t == "12" ? 12 : t == "24" ? 24 : 0;
                    return true;
                }
                return expected(e, v, "12, 24 or country");
            }},
    Setting{"dos-version", false,
            [](MachineConfig& c, char, const std::string& v, const Origin&, std::string& e) {
                size_t dot = v.find('.');
                uint64_t major = 0, minor = 0;
                std::string minorText = dot == std::string::npos ? "0" : v.substr(dot + 1);
                if (minorText.size() == 1) minorText += '0';  // 3.3 is 3.30, as DOS shows it
                if (!parseNumber(v.substr(0, dot), major) || major < 1 || major > 9 ||
                    minorText.size() != 2 || !parseNumber(minorText, minor))
                    return expected(e, v, "a DOS version such as 3.30 or 2.11");
                c.dosMajor = static_cast<uint8_t>(major);
                c.dosMinor = static_cast<uint8_t>(minor);
                return true;
            }},
    Setting{"heap", false,
            [](MachineConfig& c, char, const std::string& v, const Origin&, std::string& e) {
                uint64_t bytes = 0;
                if (!common::parseSize(v, bytes)) return expected(e, v, "a size such as 512K");
                if (bytes > kConventionalBytes) {
                    e = "'" + v + "' is more than the " + std::to_string(kConventionalBytes) +
                        " bytes of conventional memory the heap can have";
                    return false;
                }
                c.heapBytes = static_cast<uint32_t>(bytes);
                return true;
            }},
    Setting{"lock-wait", false,
            [](MachineConfig& c, char, const std::string& v, const Origin&, std::string& e) {
                return common::parseSeconds(v, c.lockWaitMs) ||
                       expected(e, v, common::kSecondsForm);
            }},
    Setting{"clock", false,
            [](MachineConfig& c, char, const std::string& v, const Origin&, std::string& e) {
                if (lower(v) == "host") {
                    c.fixedClock.reset();
                    return true;
                }
                DateTime t;
                if (!parseDateTime(v, t))
                    return expected(e, v, "host or a time such as 1985-03-07 14:05:30");
                c.fixedClock = t;
                return true;
            }},
    Setting{"video-mode", false,
            [](MachineConfig& c, char, const std::string& v, const Origin&, std::string& e) {
                return parseByte(v, c.videoMode) || expected(e, v, "a video mode number");
            }},
    Setting{"enhanced-bios", false,
            [](MachineConfig& c, char, const std::string& v, const Origin&, std::string& e) {
                return parseFlag(v, c.enhancedBios) || expected(e, v, "yes or no");
            }},
    Setting{"enhanced-inactive", false,
            [](MachineConfig& c, char, const std::string& v, const Origin&, std::string& e) {
                return parseFlag(v, c.enhancedInactive) || expected(e, v, "yes or no");
            }},
    Setting{"text-rows", false,
            [](MachineConfig& c, char, const std::string& v, const Origin&, std::string& e) {
                uint8_t rows = 0;
                if (!parseByte(v, rows) || rows < 1 || rows > kMaxTextRows)
                    return expected(
                        e, v, ("a row count from 1 to " + std::to_string(kMaxTextRows)).c_str());
                c.textRows = rows;
                return true;
            }},
    Setting{"machine-id", false,
            [](MachineConfig& c, char, const std::string& v, const Origin&, std::string& e) {
                return parseByte(v, c.machineId) || expected(e, v, "a byte such as FEh or 0xFC");
            }},
    Setting{"multitasker-buffer", false,
            [](MachineConfig& c, char, const std::string& v, const Origin&, std::string& e) {
                return parseFlag(v, c.multitaskerBuffer) || expected(e, v, "yes or no");
            }},
    Setting{"picture", false,
            [](MachineConfig& c, char, const std::string& v, const Origin& o, std::string&) {
                c.picture = lower(v) == "none" ? std::string() : hostPath(o, v);
                return true;
            }},
    Setting{"driver", false,
            [](MachineConfig& c, char, const std::string& v, const Origin&, std::string& e) {
                std::string t = lower(v);
                if (t == "file-system")
                    c.driver = DriverKind::FileSystem;
                else if (t == "other")
                    c.driver = DriverKind::OtherOptic;
                else if (t == "none")
                    c.driver = DriverKind::None;
                else
                    return expected(e, v, "file-system, other or none");
                return true;
            }},
};

// Applies `name` (as written in a file: "country", "drive D") with `value`.
bool applySetting(MachineConfig& config, const std::string& name, const std::string& value,
                  const Origin& origin, std::string& error) {
    std::string key = lower(trimmed(name));
    char letter = 0;
    size_t blank = key.find_first_of(" \t");
    std::string argument;
    if (blank != std::string::npos) {
        argument = trimmed(key.substr(blank));
        key = key.substr(0, blank);
    }
    for (const Setting& s : kSettings) {
        if (key != s.name) continue;
        if (s.takesLetter && !parseLetter(argument, letter)) {
            error =
                origin.where + ": '" + name + "' needs a drive letter, as in '" + s.name + " D'";
            return false;
        }
        if (!s.takesLetter && !argument.empty()) break;
        std::string problem;
        if (!s.apply(config, letter, trimmed(value), origin, problem)) {
            error = origin.where + ": " + trimmed(name) + ": " + problem;
            return false;
        }
        return true;
    }
    error = origin.where + ": unknown setting '" + trimmed(name) + "'";
    return false;
}

// A machine file is a few dozen lines; a larger one is no machine file, and is not read
// into memory (/dev/zero never ends).
constexpr size_t kMaxMachineFile = 64 * 1024;

const char* notAMachineFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory, not a machine file";
    if (S_ISFIFO(mode)) return "a FIFO, not a machine file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a machine file";
    if (S_ISSOCK(mode)) return "a socket, not a machine file";
    return "not a regular file, so not a machine file";  // no other kind is known
}

// The whole text of the machine file, or false with `error` naming what it is instead.
bool readMachineFile(const std::string& file, std::string& text, std::string& error) {
    // O_NONBLOCK: a FIFO in the file's place is refused at once, not waited on.
    common::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    // A socket does not open at all; it is named as what it is all the same.
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        int cause = errno;
        if (::stat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode)) {
            error = file + ": " + std::strerror(cause);
            return false;
        }
    }
    if (!S_ISREG(st.st_mode)) {
        error = file + ": " + notAMachineFile(st.st_mode) + "; UTIL_MACHINE names a machine file";
        return false;
    }
    const std::string tooLarge = file + ": larger than a machine file can be (at most " +
                                 std::to_string(kMaxMachineFile / 1024) + " KiB)";
    if (static_cast<uint64_t>(st.st_size) > kMaxMachineFile) {
        error = tooLarge;
        return false;
    }
    // One byte more than the bound: a file that grew since is refused too.
    text.resize(kMaxMachineFile + 1);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::read(fd.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = file + ": " + std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    if (done > kMaxMachineFile) {
        error = tooLarge;
        return false;
    }
    text.resize(done);
    return true;
}

bool loadFile(MachineConfig& config, const std::string& file, std::string& error) {
    std::string text;
    if (!readMachineFile(file, text, error)) return false;
    std::istringstream in(text);
    Origin origin{fs::absolute(fs::path(file)).parent_path(), ""};
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        origin.where = file + ":" + std::to_string(number);
        std::string text = trimmed(line.substr(0, line.find('#')));
        if (text.empty()) continue;
        size_t equals = text.find('=');
        if (equals == std::string::npos) {
            error = origin.where + ": expected 'setting = value'";
            return false;
        }
        if (!applySetting(config, text.substr(0, equals), text.substr(equals + 1), origin, error))
            return false;
    }
    return true;
}

// UTIL_DRIVE_D=... is "drive D", UTIL_DOS_VERSION=... is "dos-version".
std::string settingNameOf(std::string_view variable) {
    std::string name = lower(std::string(variable.substr(5)));
    for (const Setting& s : kSettings) {
        std::string prefix = std::string(s.name) + "_";
        if (s.takesLetter && name.size() == prefix.size() + 1 &&
            name.compare(0, prefix.size(), prefix) == 0)
            return std::string(s.name) + " " + name.back();
    }
    for (char& c : name) {
        if (c == '_') c = '-';
    }
    return name;
}

bool loadEnvironment(MachineConfig& config, std::string& error) {
    Origin origin{fs::current_path(), ""};
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        size_t equals = entry.find('=');
        if (equals == std::string_view::npos || entry.substr(0, 5) != "UTIL_") continue;
        std::string_view variable = entry.substr(0, equals);
        if (variable == "UTIL_MACHINE") continue;
        origin.where = std::string(variable);
        if (!applySetting(config, settingNameOf(variable), std::string(entry.substr(equals + 1)),
                          origin, error))
            return false;
    }
    return true;
}

bool validate(const MachineConfig& config, std::string& error) {
    for (const auto& [letter, directory] : config.hostDrives) {
        struct stat st {};
        if (::stat(directory.c_str(), &st) != 0) {
            error = std::string("drive ") + letter + ": " + directory + ": " + std::strerror(errno);
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            error = std::string("drive ") + letter + ": " + directory + " is not a directory";
            return false;
        }
        if (config.opticalDrives.count(letter)) {
            error =
                std::string("drive ") + letter + ": is both a host directory and an optical drive";
            return false;
        }
    }
    char p = config.programDrive;
    if (config.hostDrives.count(p) || config.opticalDrives.count(p)) {
        error = std::string("program-drive ") + p +
                ": is taken by another drive; choose a free letter with program-drive";
        return false;
    }
    char c = config.currentDrive;
    if (!config.hostDrives.count(c) && !config.opticalDrives.count(c) && c != p) {
        error = std::string("current-drive ") + c + ": no such drive is configured";
        return false;
    }
    return true;
}

}  // namespace

bool loadMachineConfig(MachineConfig& config, std::string& error) {
    // C: is the directory the utility was started in, whatever happens to it later.
    for (auto& [letter, directory] : config.hostDrives) {
        directory = fs::absolute(fs::path(directory)).lexically_normal().string();
    }
    if (!config.hostDrives.count(kDefaultOpticalDrive) &&
        config.opticalDrives
            .try_emplace(kDefaultOpticalDrive,
                         OpticalDriveConfig{
                             fs::absolute(kDefaultOpticalImage).lexically_normal().string(), 0})
            .second)
        config.defaultOpticalDrive = kDefaultOpticalDrive;
    if (const char* file = std::getenv("UTIL_MACHINE"); file && *file) {
        if (!loadFile(config, file, error)) return false;
    }
    if (!loadEnvironment(config, error)) return false;
    return validate(config, error);
}

}  // namespace pc
