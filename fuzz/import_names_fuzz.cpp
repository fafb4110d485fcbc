// Host trees through voltool import: directories and files named with any bytes a host
// name holds, imported with --short-names or without. Whatever the names: without
// aliases, a tree where a name does not fit 8.3 once upper-cased, or is another name of
// its directory once upper-cased, is refused whole, each such name told and nothing
// written; otherwise, and always with aliases, every directory and file is in the
// volume under its DOS name (its own upper-cased where it fits, else the alias the
// import printed for it) with the file's bytes, and nothing else is.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/captured_output.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/memory_directory.h"
#include "tests/volume/fault_storage.h"
#include "tests/volume/volume_model.h"
#include "tools/voltool/commands/commands.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/host/short_names.h"
#include "tools/voltool/session.h"
#include "tools/voltool/shown_text.h"
#include "tools/voltool/volume_path.h"
#include "volume/names.h"
#include "volume/path_text.h"

namespace {

namespace fs = std::filesystem;

struct HostEntry {
    size_t parent = 0;  // in HostTree::entries; 0 is the tree's root
    std::string name;
    bool directory = true;
    std::string bytes;
};

struct HostTree {
    std::vector<HostEntry> entries{{0, "", true, ""}};
    fs::path pathOf(const fs::path& root, size_t i) const {
        return i == 0 ? root : pathOf(root, entries[i].parent) / entries[i].name;
    }
};

// Host names: mostly of a few characters that fit or meet in DOS, some of any byte.
std::string hostName(FuzzedDataProvider& in) {
    static const std::string kCommon = "abAB.~_ 1$\xc3\xa9";
    std::string name;
    for (size_t n = in.ConsumeIntegralInRange(1, 13); n > 0; --n) {
        uint8_t b = in.ConsumeIntegral<uint8_t>();
        char c = b < 192 ? kCommon[b % kCommon.size()] : static_cast<char>(b);
        if (c != '/' && c != '\0') name += c;
    }
    return name;
}

HostTree treeOf(FuzzedDataProvider& in) {
    HostTree tree;
    std::set<std::pair<size_t, std::string>> taken;
    const size_t entries = in.ConsumeIntegralInRange(1, 9);
    for (size_t i = 0; i < entries; ++i) {
        std::vector<size_t> directories;
        for (size_t d = 0; d < tree.entries.size(); ++d)
            if (tree.entries[d].directory) directories.push_back(d);
        HostEntry e;
        e.parent = directories[in.ConsumeIntegralInRange<size_t>(0, directories.size() - 1)];
        e.name = hostName(in);
        e.directory = in.ConsumeIntegralInRange(0, 3) == 0;
        if (!e.directory) e.bytes = in.ConsumeBytesAsString(in.ConsumeIntegralInRange(0, 40));
        if (e.name.empty() || e.name == "." || e.name == ".." ||
            !taken.insert({e.parent, e.name}).second)
            continue;
        tree.entries.push_back(e);
    }
    return tree;
}

// A host path as voltool shows it: in a message, control characters and bytes that are
// no text of the locale as \xHH; in the alias mapping, a tab, a line end and a backslash
// escaped first, so that the line keeps its two fields.
std::string shown(const fs::path& path) {
    return voltool::escapedText(path.string());
}
std::string mappingField(const std::string& host) {
    std::string out;
    for (char c : host)
        out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\\' ? "\\\\" : std::string(1, c);
    return voltool::escapedText(out);
}

struct Scratch {
    fs::path dir = fuzzing::scratchPath("fuzz-import");
    fs::path root = dir / "tree";
    std::string image = (dir / "volume.img").string();
    std::string blank;  // an initialised, empty volume's bytes

    Scratch() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        auto disk = volume_test::blankDisk(1 << 20);
        volume::Status error;
        auto vol = volume_test::mountDisk(disk, error);
        FUZZ_CHECK(vol && vol->initialise("IMPORT", 0, 0).ok(), "a volume to import into");
        vol.reset();
        blank.assign(disk->bytes.begin(), disk->bytes.end());
        voltool::setLockWait(std::chrono::milliseconds(0));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    FuzzedDataProvider in(data, size);
    const bool aliases = in.ConsumeBool();
    const HostTree tree = treeOf(in);

    std::error_code ec;
    fs::remove_all(scratch.root, ec);
    for (size_t i = 0; i < tree.entries.size(); ++i) {
        const fs::path p = tree.pathOf(scratch.root, i);
        if (tree.entries[i].directory)
            FUZZ_CHECK(fs::create_directory(p, ec), "the host tree: " + p.string());
        else
            std::ofstream(p, std::ios::binary) << tree.entries[i].bytes;
    }
    std::ofstream(scratch.image, std::ios::binary | std::ios::trunc) << scratch.blank;

    voltool::Invocation line;
    line.operands = {scratch.image, scratch.root.string(), "\\IN"};
    line.set("quiet", "");
    if (aliases) line.set("short-names", "");
    std::string out, err;
    static fuzzing::CapturedOutput captured;
    const int code = captured.run([&] { return voltool::kImportCommand.run(line); }, out, err);

    // What the names come to, directory by directory: fits, or needs an alias.
    std::map<size_t, std::map<std::string, std::vector<size_t>>> byDosName;
    std::vector<bool> fits(tree.entries.size(), true);
    for (size_t i = 1; i < tree.entries.size(); ++i) {
        const std::string upper = voltool::hostVolumeName(tree.entries[i].name);
        fits[i] = volume::validName(upper);
        if (fits[i]) byDosName[tree.entries[i].parent][upper].push_back(i);
    }
    bool refusable = false;
    for (size_t i = 1; i < tree.entries.size(); ++i) refusable |= !fits[i];
    for (const auto& [parent, names] : byDosName)
        for (const auto& [name, entries] : names) refusable |= entries.size() > 1;

    std::ifstream imageFile(scratch.image, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(imageFile)),
                            std::istreambuf_iterator<char>());
    if (refusable && !aliases) {
        FUZZ_CHECK(code == voltool::kRefused, "a tree of misfits, exit " + std::to_string(code));
        FUZZ_CHECK(after == scratch.blank, "refused, yet the image changed");
        FUZZ_CHECK(err.find("nothing imported") != std::string::npos, "refused without saying");
        for (size_t i = 1; i < tree.entries.size(); ++i)
            if (!fits[i])
                FUZZ_CHECK(err.find(shown(tree.pathOf(scratch.root, i)) + ":") != std::string::npos,
                           "a misfit not told: " + tree.entries[i].name + "\n" + err);
        for (const auto& [parent, names] : byDosName)
            for (const auto& [name, entries] : names) {
                size_t told = 0;
                for (size_t i : entries)
                    told += err.find(shown(tree.pathOf(scratch.root, i)) + ": another name") !=
                            std::string::npos;
                FUZZ_CHECK(told == entries.size() - 1, name + ": a clash not told\n" + err);
            }
        return 0;
    }
    FUZZ_CHECK(code == voltool::kOk, "import exits " + std::to_string(code) + ": " + err);

    // The aliases printed: host path, tab, volume path.
    std::map<std::string, std::string> mapped;
    size_t imported = 0;
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);) {
        size_t tab = l.find('\t');
        if (tab == std::string::npos) {
            ++imported;  // \IN\NAME.EXT[1]
            continue;
        }
        FUZZ_CHECK(mapped.emplace(l.substr(0, tab), l.substr(tab + 1)).second,
                   "an alias printed twice: " + l);
    }
    auto disk = std::make_shared<volume_test::Disk>();
    disk->bytes.assign(after.begin(), after.end());
    volume::Status error;
    auto vol = volume_test::mountDisk(disk, error);
    FUZZ_CHECK(vol && error.ok(), "the image imported into does not mount cleanly");
    std::vector<volume::Path> paths(tree.entries.size(), volume::Path{"IN"});
    size_t files = 0, aliased = 0;
    for (size_t i = 1; i < tree.entries.size(); ++i) {
        const HostEntry& e = tree.entries[i];
        const std::string host = tree.pathOf(scratch.root, i).string();
        auto alias = mapped.find(mappingField(host));
        paths[i] = paths[e.parent];
        if (alias == mapped.end()) {
            FUZZ_CHECK(fits[i], host + ": needs an alias, and none was printed");
            paths[i].push_back(voltool::hostVolumeName(e.name));
        } else {
            ++aliased;
            // The alias as printed, given back to voltool, names the file.
            voltool::VolumePath given;
            std::string why;
            FUZZ_CHECK(voltool::parseVolumePath(alias->second, false, given, why),
                       host + ": aliased as " + alias->second + ", which names nothing: " + why);
            const volume::Path& p = given.path;
            FUZZ_CHECK(p.size() == paths[i].size() + 1 &&
                           std::equal(paths[i].begin(), paths[i].end(), p.begin()) &&
                           volume::validName(p.back()),
                       host + ": aliased as " + alias->second);
            paths[i] = p;
        }
        if (e.directory) {
            FUZZ_CHECK(vol->isDirectory(paths[i]),
                       host + ": no directory " + volume::showPath(paths[i]));
            continue;
        }
        ++files;
        volume::Status read;
        FUZZ_CHECK(volume_test::readAll(*vol, paths[i], 0, read) == e.bytes && read.ok(),
                   host + ": not in the volume as " + volume::showPath(paths[i]));
    }
    FUZZ_CHECK(aliased == mapped.size(), "aliases printed for names not in the tree");
    FUZZ_CHECK(imported == files,
               std::to_string(imported) + " files said imported of " + std::to_string(files));
    // Nothing else: as many entries under \IN as in the tree.
    size_t entries = 0;
    volume_test::Walker().walk(*vol, [&](const std::string& key, const volume_test::Item&) {
        entries += key.rfind("\\IN\\", 0) == 0 && key != "\\IN\\";
    });
    FUZZ_CHECK(entries == tree.entries.size() - 1, std::to_string(entries) +
                                                       " entries in the volume for " +
                                                       std::to_string(tree.entries.size() - 1));
    return 0;
}
