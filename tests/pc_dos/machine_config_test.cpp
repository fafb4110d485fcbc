// The machine configuration: file, environment, defaults and clear errors.
#include "pc/machine_config.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <optional>

#include "support/host_files.h"
#include "support/test_machine.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Clears every UTIL_* variable for the test and restores them afterwards.
class Environment {
  public:
    Environment() {
        for (char** e = environ; e && *e; ++e) {
            std::string entry(*e);
            if (entry.rfind("UTIL_", 0) == 0) saved_.push_back(entry);
        }
        for (const std::string& entry : saved_)
            ::unsetenv(entry.substr(0, entry.find('=')).c_str());
    }
    ~Environment() {
        for (const std::string& name : set_) ::unsetenv(name.c_str());
        for (const std::string& entry : saved_) {
            size_t eq = entry.find('=');
            ::setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
        }
    }
    void set(const std::string& name, const std::string& value) {
        ::setenv(name.c_str(), value.c_str(), 1);
        set_.push_back(name);
    }

  private:
    std::vector<std::string> saved_, set_;
};

struct Loaded {
    bool ok;
    pc::MachineConfig config;
    std::string error;
};

Loaded load() {
    Loaded l;
    l.ok = pc::loadMachineConfig(l.config, l.error);
    return l;
}

TEST(MachineConfig, DefaultsNeedNoFile) {
    Environment env;
    Loaded l = load();
    ASSERT_TRUE(l.ok) << l.error;
    ASSERT_EQ(l.config.hostDrives.size(), 1u);
    EXPECT_EQ(fs::path(l.config.hostDrives.at('C')), fs::current_path() / "");
    EXPECT_EQ(l.config.currentDrive, 'C');
    EXPECT_EQ(l.config.dosMajor, 3);
    EXPECT_EQ(l.config.dosMinor, 30);
    EXPECT_EQ(l.config.country, 1);
    EXPECT_FALSE(l.config.fixedClock);
    // An optical drive to work with: E: on an image in the current directory.
    ASSERT_EQ(l.config.opticalDrives.size(), 1u);
    EXPECT_EQ(l.config.opticalDrives.at('E').image, (fs::current_path() / "optical.img").string());
    EXPECT_EQ(l.config.opticalDrives.at('E').capacity, 0u);
}

// The default optical drive gives way to what a user sets on its letter, and only there.
TEST(MachineConfig, TheDefaultOpticalDriveGivesWayToASettingOnItsLetter) {
    testing_support::TempDir dir;
    const std::string here = dir.path().string();
    struct Case {
        const char* name;
        std::string file;
        std::optional<std::string> opticalE;  // the image of E:, none when E: is no optical drive
        bool hostE;
        size_t opticalDrives;
    };
    const Case cases[] = {
        {.name = "a host drive on E:",
         .file = "drive E = " + here + "\n",
         .opticalE = std::nullopt,
         .hostE = true,
         .opticalDrives = 0},
        {.name = "another image on E:",
         .file = "optical E = mine.img\n",
         .opticalE = (dir.path() / "mine.img").string(),
         .hostE = false,
         .opticalDrives = 1},
        {.name = "no optical drive E:",
         .file = "optical E = none\n",
         .opticalE = std::nullopt,
         .hostE = false,
         .opticalDrives = 0},
        {.name = "another optical drive beside it",
         .file = "optical F = f.img\n",
         .opticalE = (fs::current_path() / "optical.img").string(),
         .hostE = false,
         .opticalDrives = 2},
        {.name = "an optical drive E: removed, then a host drive on E:",
         .file = "optical E = none\ndrive E = " + here + "\n",
         .opticalE = std::nullopt,
         .hostE = true,
         .opticalDrives = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Environment env;
        std::ofstream(dir.path() / "m.cfg") << c.file;
        env.set("UTIL_MACHINE", (dir.path() / "m.cfg").string());
        Loaded l = load();
        ASSERT_TRUE(l.ok) << l.error;
        EXPECT_EQ(l.config.opticalDrives.size(), c.opticalDrives);
        auto e = l.config.opticalDrives.find('E');
        EXPECT_EQ(e == l.config.opticalDrives.end() ? std::nullopt : std::optional(e->second.image),
                  c.opticalE);
        EXPECT_EQ(l.config.hostDrives.count('E') == 1, c.hostE);
    }
}

TEST(MachineConfig, FileSettingsWithPathsRelativeToTheFile) {
    Environment env;
    testing_support::TempDir dir;
    fs::create_directories(dir.path() / "conf" / "data");
    std::ofstream(dir.path() / "conf" / "machine.cfg") << "# a demo machine\n"
                                                          "drive D = data        # host directory\n"
                                                          "Drive c = none\n"
                                                          "optical E = volumes/e.img, 650M\n"
                                                          "optical F = /abs/f.img\n"
                                                          "current-drive = e:\n"
                                                          "country = de\n"
                                                          "hour-form = 12\n"
                                                          "dos-version = 2.1\n"
                                                          "heap = 64K\n"
                                                          "clock = 1985-03-07 14:05:30\n"
                                                          "video-mode = 7\n"
                                                          "enhanced-bios = no\n"
                                                          "text-rows = 24\n"
                                                          "machine-id = FCh\n"
                                                          "multitasker-buffer = yes\n"
                                                          "driver = other\n"
                                                          "program-drive = Q\n"
                                                          "\n";
    env.set("UTIL_MACHINE", (dir.path() / "conf" / "machine.cfg").string());
    Loaded l = load();
    ASSERT_TRUE(l.ok) << l.error;
    const pc::MachineConfig& c = l.config;
    EXPECT_EQ(c.hostDrives,
              (std::map<char, std::string>{{'D', (dir.path() / "conf" / "data").string()}}));
    ASSERT_EQ(c.opticalDrives.size(), 2u);
    EXPECT_EQ(c.opticalDrives.at('E').image, (dir.path() / "conf" / "volumes" / "e.img").string());
    EXPECT_EQ(c.opticalDrives.at('E').capacity, 650ull << 20);
    EXPECT_EQ(c.opticalDrives.at('F').image, "/abs/f.img");
    EXPECT_EQ(c.opticalDrives.at('F').capacity, 0u);
    EXPECT_EQ(c.currentDrive, 'E');
    EXPECT_EQ(c.country, 49);
    EXPECT_EQ(c.hourForm, 12);
    EXPECT_EQ(c.dosMajor, 2);
    EXPECT_EQ(c.dosMinor, 10);
    EXPECT_EQ(c.heapBytes, 65536u);
    ASSERT_TRUE(c.fixedClock);
    EXPECT_EQ(c.fixedClock->year, 1985);
    EXPECT_EQ(c.fixedClock->second, 30);
    EXPECT_EQ(c.videoMode, 7);
    EXPECT_FALSE(c.enhancedBios);
    EXPECT_EQ(c.textRows, 24);
    EXPECT_EQ(c.machineId, 0xFC);
    EXPECT_TRUE(c.multitaskerBuffer);
    EXPECT_EQ(c.driver, pc::DriverKind::OtherOptic);
    EXPECT_EQ(c.programDrive, 'Q');
}

TEST(MachineConfig, EnvironmentOverridesTheFile) {
    Environment env;
    testing_support::TempDir dir;
    std::ofstream(dir.path() / "m.cfg") << "country = us\nheap = 100000\n";
    env.set("UTIL_MACHINE", (dir.path() / "m.cfg").string());
    env.set("UTIL_COUNTRY", "46");
    env.set("UTIL_DOS_VERSION", "3.3");
    env.set("UTIL_DRIVE_G", dir.path().string());
    env.set("UTIL_OPTICAL_E", "rel.img,1M");
    Loaded l = load();
    ASSERT_TRUE(l.ok) << l.error;
    EXPECT_EQ(l.config.country, 46);
    EXPECT_EQ(l.config.heapBytes, 100000u);
    EXPECT_EQ(l.config.dosMinor, 30);
    EXPECT_EQ(l.config.hostDrives.at('G'), dir.path().string());
    EXPECT_EQ(l.config.opticalDrives.at('E').image, (fs::current_path() / "rel.img").string());
    EXPECT_EQ(l.config.opticalDrives.at('E').capacity, 1u << 20);
}

TEST(MachineConfig, ClockTakesEveryRealDayAtTheEdgesOfItsMonth) {
    struct Case {
        const char* value;
        uint16_t year;
        uint8_t month, day;
    } cases[] = {{"1988-02-29 10:00:00", 1988, 2, 29},
                 {"2000-02-29 00:00:00", 2000, 2, 29},
                 {"1985-04-30 23:59:59", 1985, 4, 30},
                 {"1985-12-31 00:00:00", 1985, 12, 31},
                 {"2107-12-31 23:59:59", 2107, 12, 31}};
    for (const Case& c : cases) {
        Environment env;
        env.set("UTIL_CLOCK", c.value);
        Loaded l = load();
        ASSERT_TRUE(l.ok) << c.value << ": " << l.error;
        ASSERT_TRUE(l.config.fixedClock) << c.value;
        EXPECT_EQ(l.config.fixedClock->year, c.year) << c.value;
        EXPECT_EQ(l.config.fixedClock->month, c.month) << c.value;
        EXPECT_EQ(l.config.fixedClock->day, c.day) << c.value;
    }
}

struct BadCase {
    const char* file;     // contents of UTIL_MACHINE's file
    const char* message;  // part of the error
};

class BadSettings : public testing::TestWithParam<BadCase> {};

TEST_P(BadSettings, GiveAClearError) {
    Environment env;
    testing_support::TempDir dir;
    std::ofstream(dir.path() / "bad.cfg") << GetParam().file;
    env.set("UTIL_MACHINE", (dir.path() / "bad.cfg").string());
    Loaded l = load();
    EXPECT_FALSE(l.ok);
    EXPECT_NE(l.error.find(GetParam().message), std::string::npos) << l.error;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadSettings,
    testing::Values(BadCase{"colour = red\n", "bad.cfg:1: unknown setting 'colour'"},
                    BadCase{"\n\ncountry\n", "bad.cfg:3: expected 'setting = value'"},
                    BadCase{"country = atlantis\n", "'atlantis' is not a known country"},
                    BadCase{"dos-version = three\n", "not a DOS version"},
                    BadCase{"dos-version = 3.300\n", "not a DOS version"},
                    BadCase{"heap = 2M\n", "conventional memory"},
                    BadCase{"heap = -5\n", "not a size"},
                    BadCase{"clock = 1979-12-31 00:00:00\n", "clock"},
                    BadCase{"clock = 1985-02-30x 00:00:00\n", "clock"},
                    BadCase{"clock = 1985-02-31 10:00:00\n", "clock"},
                    BadCase{"clock = 1985-02-29 10:00:00\n", "clock"},
                    BadCase{"clock = 1985-04-31 10:00:00\n", "clock"},
                    BadCase{"clock = 1985-13-01 10:00:00\n", "clock"},
                    BadCase{"clock = 1985-00-10 10:00:00\n", "clock"},
                    BadCase{"clock = 1985-01-00 10:00:00\n", "clock"},
                    BadCase{"drive = /tmp\n", "needs a drive letter"},
                    BadCase{"drive 7 = /tmp\n", "needs a drive letter"},
                    BadCase{"drive D = /no/such/directory\n", "drive D: /no/such/directory"},
                    BadCase{"drive D = /etc/passwd\n", "is not a directory"},
                    BadCase{"drive E = /tmp\noptical E = e.img\n",
                            "both a host directory and an optical drive"},
                    BadCase{"drive P = /tmp\n", "program-drive P"},
                    BadCase{"current-drive = Q\n", "current-drive Q"},
                    BadCase{"current-drive = CC\n", "not a drive letter"},
                    BadCase{"optical E = , 5M\n", "image file"},
                    BadCase{"optical E = e.img, lots\n", "capacity"},
                    BadCase{"machine-id = 1FFh\n", "machine-id"},
                    BadCase{"enhanced-bios = maybe\n", "yes or no"},
                    BadCase{"hour-form = 13\n", "12, 24 or country"},
                    BadCase{"country x = us\n", "unknown setting"}));

TEST(MachineConfig, UnknownVariablesAndMissingFilesAreErrors) {
    Environment env;
    env.set("UTIL_COLOR", "red");
    Loaded l = load();
    EXPECT_FALSE(l.ok);
    EXPECT_NE(l.error.find("UTIL_COLOR: unknown setting 'color'"), std::string::npos) << l.error;
}

// Loads the configuration in a child process that must answer within a few seconds
// and a bounded memory: a FIFO that blocks or /dev/zero read without end fail the test
// instead of hanging it. "(ok)" when it loaded.
std::string loadAtOnce() {
    int answer[2];
    if (::pipe(answer) != 0) return "(no pipe)";
    pid_t child = ::fork();
    if (child == 0) {
        ::alarm(5);
#ifndef __SANITIZE_ADDRESS__
        rlimit memory{512u << 20, 512u << 20};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        Loaded l = load();
        std::string said = l.ok ? "(ok)" : l.error;
        (void)!::write(answer[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(answer[1]);
    std::string said;
    char chunk[512];
    for (ssize_t n; (n = ::read(answer[0], chunk, sizeof chunk)) > 0;)
        said.append(chunk, static_cast<size_t>(n));
    ::close(answer[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? said : "(no answer: the load hung or ran out of memory)";
}

TEST(MachineConfig, UtilMachineMustNameAMachineFileAndIsRefusedAtOnceWhenItDoesNot) {
    testing_support::TempDir dir;
    fs::create_directory(dir.path() / "machine.cfg");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (dir.path() / "socket").c_str(), sizeof address.sun_path - 1);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    {
        std::ofstream large(dir.path() / "large.cfg");
        large << "country = de\n";
    }
    fs::resize_file(dir.path() / "large.cfg", 64 * 1024 + 1);
    // At the bound: 64 KiB of comment lines and one setting.
    std::string comments;
    while (comments.size() < 64 * 1024 - 64) comments += "# a comment line of a long file\n";
    comments += "country = de\n";
    comments.resize(64 * 1024, ' ');
    testing_support::writeHostFile(dir.path() / "full.cfg", comments);
    struct Case {
        std::string file;
        const char* says;
    } cases[] = {
        {.file = "/no/such/machine.cfg", .says = "/no/such/machine.cfg: No such file"},
        // A directory reads as nothing: it must not pass for an empty configuration.
        {.file = (dir.path() / "machine.cfg").string(),
         .says = "machine.cfg: a directory, not a machine file"},
        {.file = (dir.path() / "fifo").string(), .says = "fifo: a FIFO, not a machine file"},
        {.file = "/dev/zero", .says = "/dev/zero: a device, not a machine file"},
        {.file = (dir.path() / "large.cfg").string(),
         .says = "large.cfg: larger than a machine file can be (at most 64 KiB)"},
        {.file = (dir.path() / "socket").string(), .says = "socket: a socket, not a machine file"},
        {.file = (dir.path() / "full.cfg").string(), .says = "(ok)"},
    };
    for (const Case& c : cases) {
        Environment env;
        env.set("UTIL_MACHINE", c.file);
        std::string said = loadAtOnce();
        EXPECT_NE(said.find(c.says), std::string::npos) << c.file << ": " << said;
    }
    // Files whose size the system does not tell (it says 0): one is read only to the
    // bound, one that cannot be read at all says so.
    const Case unsized[] = {
        {.file = "/proc/kallsyms", .says = "/proc/kallsyms: larger than a machine file can be"},
        {.file = "/proc/self/mem", .says = "/proc/self/mem: Input/output error"},
    };
    for (const Case& c : unsized) {
        if (!fs::exists(c.file)) continue;
        Environment env;
        env.set("UTIL_MACHINE", c.file);
        std::string said = loadAtOnce();
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
    ::close(listener);
}

}  // namespace
