// Trees as export gathers them from a volume (DOS names, any dates, any sizes, versions
// that share their data) written as an ISO 9660 image and read back by a reader of the
// standard's records (fuzz/iso9660_reader.h), not by the writer's own code. Whatever
// the tree: the image reads; the primary tree under its Rock Ridge names and the Joliet
// tree are the tree given, each version with its date and its bytes, the versions that
// share data at one extent; every name is unique in its directory, in each tree, and
// so is every identifier and what a reader shows of it without its version.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/cp437.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/iso9660_reader.h"
#include "tools/iso9660/writer.h"
#include "volume/format.h"

namespace {

using iso9660::ImageTree;

std::string charactersWhere(bool (*keep)(unsigned char)) {
    std::string out;
    for (int c = 1; c < 256; ++c)
        if (keep(static_cast<unsigned char>(c))) out += static_cast<char>(c);
    return out;
}
const std::string kNameCharacters =
    charactersWhere([](unsigned char c) { return volume::nameCharacter(c); });
const std::string kLabelCharacters =
    charactersWhere([](unsigned char c) { return volume::labelCharacter(c); });

std::string text(FuzzedDataProvider& in, size_t length, const std::string& characters) {
    std::string out;
    for (size_t i = 0; i < length; ++i)
        out += characters[in.ConsumeIntegral<uint8_t>() % characters.size()];
    return out;
}

// A volume name: 1 to 8 characters, then perhaps '.' and 1 to 3 more.
std::string volumeName(FuzzedDataProvider& in) {
    std::string name = text(in, in.ConsumeIntegralInRange(1, 8), kNameCharacters);
    if (size_t extension = in.ConsumeIntegralInRange(0, 3))
        name += "." + text(in, extension, kNameCharacters);
    return name;
}

iso9660::RecordingDate date(FuzzedDataProvider& in) {
    iso9660::RecordingDate d;
    for (uint8_t& b : d) b = in.ConsumeIntegral<uint8_t>();
    return d;
}

// The bytes of data piece `piece`: a stretch of a fixed table, another for each piece.
constexpr uint32_t kMaxData = 2 * 2048 + 100;
std::span<const uint8_t> dataOf(uint32_t piece, uint32_t size) {
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(8192 + kMaxData);
        uint32_t state = 7;
        for (uint8_t& b : t) b = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
        return t;
    }();
    return std::span(table).subspan(piece * 613u % 8192, size);
}

// A tree as a volume holds it: names unique in their directory, distinct version
// numbers, each piece of data used by at least one version.
ImageTree treeOf(FuzzedDataProvider& in) {
    ImageTree tree;
    tree.volumeId = text(in, in.ConsumeIntegralInRange(0, 11), kLabelCharacters);
    tree.created = date(in);
    tree.directories.push_back({"", date(in), {}, {}});
    std::vector<std::set<std::string>> names(1);
    const size_t directories = in.ConsumeIntegralInRange(0, 8);
    for (size_t i = 1; i <= directories; ++i) {
        auto parent = in.ConsumeIntegralInRange<uint32_t>(0, tree.directories.size() - 1);
        std::string name = volumeName(in);
        if (!names[parent].insert(name).second) continue;
        tree.directories[parent].subdirectories.push_back(
            static_cast<uint32_t>(tree.directories.size()));
        tree.directories.push_back({name, date(in), {}, {}});
        names.emplace_back();
    }
    const size_t files = in.ConsumeIntegralInRange(0, 16);
    for (size_t i = 0; i < files && in.remaining_bytes() > 0; ++i) {
        auto in_dir = in.ConsumeIntegralInRange<uint32_t>(0, tree.directories.size() - 1);
        std::string name = volumeName(in);
        if (!names[in_dir].insert(name).second) continue;
        iso9660::FileEntry file{name, {}};
        std::set<uint16_t> numbers;
        const size_t versions = in.ConsumeIntegralInRange(1, 3);
        for (size_t v = 0; v < versions; ++v) {
            auto number = in.ConsumeIntegralInRange<uint16_t>(1, volume::kMaxVersionNumber);
            if (!numbers.insert(number).second) continue;
            auto data = in.ConsumeIntegralInRange<uint32_t>(0, tree.dataSizes.size());
            // Mostly small, some across a sector's end or two.
            if (data == tree.dataSizes.size())
                tree.dataSizes.push_back(in.ConsumeIntegralInRange<uint32_t>(
                    0, in.ConsumeIntegral<uint8_t>() % 8 == 0 ? kMaxData : 100));
            file.versions.push_back({number, date(in), data});
        }
        tree.directories[in_dir].files.push_back(std::move(file));
    }
    return tree;
}

class MemoryOutput : public iso9660::Output {
  public:
    bool write(std::span<const uint8_t> b) override {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return true;
    }
    std::vector<uint8_t> bytes;
};

std::string ucs2(const std::string& cp437) {
    std::string out;
    for (unsigned char c : cp437) {
        char32_t u = common::cp437ToUnicode(c);
        out += static_cast<char>(u >> 8);
        out += static_cast<char>(u & 0xFF);
    }
    return out;
}

bool dCharacters(const std::string& s) {
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// A directory's records by a name they have, for finding them; false where two have it.
template <class Name>
bool indexed(const fuzzing::iso::Directory& r, Name name,
             std::vector<std::pair<std::string_view, const fuzzing::iso::Entry*>>& out) {
    out.clear();
    for (const fuzzing::iso::Entry& e : r.entries) out.emplace_back(name(e), &e);
    std::sort(out.begin(), out.end());
    return std::adjacent_find(out.begin(), out.end(), [](const auto& a, const auto& b) {
               return a.first == b.first;
           }) == out.end();
}

const fuzzing::iso::Entry* find(
    const std::vector<std::pair<std::string_view, const fuzzing::iso::Entry*>>& index,
    std::string_view name) {
    auto it = std::lower_bound(index.begin(), index.end(), name,
                               [](const auto& a, std::string_view n) { return a.first < n; });
    return it != index.end() && it->first == name ? it->second : nullptr;
}

// The checks of one directory of the image against the tree's, and below it.
class Comparison {
  public:
    Comparison(const ImageTree& tree, const fuzzing::iso::Reader& reader,
               const fuzzing::iso::Image& image)
        : tree_(tree), reader_(reader), image_(image) {}

    // The tree's directory `index` as the image's directory `read` holds it: in the
    // primary tree under its Rock Ridge names, or in the Joliet tree under the UCS-2
    // names it records; each subdirectory below it likewise.
    void directory(bool joliet, uint32_t index, size_t read, const std::string& path) {
        const iso9660::DirectoryEntry& d = tree_.directories[index];
        const fuzzing::iso::Directory& r =
            (joliet ? image_.joliet : image_.primary).directories[read];
        const std::string in = joliet ? " in the Joliet tree" : "";
        FUZZ_CHECK(r.date == d.date, path + ": the directory's date" + in);
        Index byName;
        FUZZ_CHECK(indexed(
                       r,
                       [joliet](const fuzzing::iso::Entry& e) {
                           return std::string_view(joliet ? e.identifier : e.name);
                       },
                       byName),
                   path + ": two names alike" + in);
        joliet ? jolietIdentifiers(r, path) : primaryIdentifiers(r, path);
        size_t expected = d.subdirectories.size();
        for (uint32_t sub : d.subdirectories) {
            const iso9660::DirectoryEntry& s = tree_.directories[sub];
            const std::string at = path + "\\" + s.name;
            const fuzzing::iso::Entry* e = find(byName, joliet ? ucs2(s.name) : s.name);
            FUZZ_CHECK(e && e->directory, at + ": no such directory" + in);
            FUZZ_CHECK(e->date == s.date, at + ": its date" + in);
            FUZZ_CHECK(joliet || (dCharacters(e->identifier) && e->identifier.size() <= 31),
                       at + ": recorded as " + e->identifier);
            directory(joliet, sub, e->child, at);
        }
        std::string name;
        for (const iso9660::FileEntry& f : d.files) {
            const uint16_t newest = newestOf(f);
            expected += f.versions.size();
            for (const iso9660::FileVersion& v : f.versions) {
                name = versionName(f.name, v.number, v.number == newest, joliet);
                const fuzzing::iso::Entry* e = find(byName, joliet ? ucs2(name + ";1") : name);
                FUZZ_CHECK(e && !e->directory, path + "\\" + name + ": not found" + in);
                FUZZ_CHECK(joliet || fileIdentifier(e->identifier, v.number),
                           path + "\\" + name + ": recorded as " + e->identifier);
                version(*e, v, path, name);
            }
        }
        FUZZ_CHECK(r.entries.size() == expected, path + ": " + std::to_string(r.entries.size()) +
                                                     " records for " + std::to_string(expected) +
                                                     in);
    }

  private:
    using Index = std::vector<std::pair<std::string_view, const fuzzing::iso::Entry*>>;

    // The name a version goes by: in the primary tree the newest's plain, an older one
    // NAME;N; in the Joliet tree an older one NAME[N].EXT.
    static std::string versionName(const std::string& name, uint16_t number, bool newest,
                                   bool joliet) {
        if (newest) return name;
        if (!joliet) return name + ";" + std::to_string(number);
        std::string out = name;
        out.insert(std::min(out.find('.'), out.size()), "[" + std::to_string(number) + "]");
        return out;
    }

    // Identifiers of the primary tree unique, and so what a reader shows of them without
    // ";N" or a lone '.', but for the versions of one file.
    static void primaryIdentifiers(const fuzzing::iso::Directory& r, const std::string& path) {
        Index byIdentifier;
        FUZZ_CHECK(
            indexed(
                r, [](const auto& e) { return std::string_view(e.identifier); }, byIdentifier),
            path + ": two identifiers alike");
        Index shown;
        indexed(
            r, [](const fuzzing::iso::Entry& e) { return plainForm(e.identifier); }, shown);
        for (size_t i = 1; i < shown.size(); ++i)
            FUZZ_CHECK(shown[i - 1].first != shown[i].first ||
                           baseName(shown[i - 1].second->name) == baseName(shown[i].second->name),
                       path + ": " + shown[i].second->name + " and " + shown[i - 1].second->name +
                           " both show as " + std::string(shown[i].first));
    }

    static void jolietIdentifiers(const fuzzing::iso::Directory& r, const std::string& path) {
        for (const fuzzing::iso::Entry& e : r.entries)
            FUZZ_CHECK(e.identifier.size() <= 128, path + ": a Joliet name past 64 characters");
    }

    static uint16_t newestOf(const iso9660::FileEntry& f) {
        uint16_t newest = 0;
        for (const iso9660::FileVersion& v : f.versions) newest = std::max(newest, v.number);
        return newest;
    }
    static std::string_view plainForm(std::string_view identifier) {
        identifier = identifier.substr(0, identifier.find(';'));
        if (!identifier.empty() && identifier.back() == '.') identifier.remove_suffix(1);
        return identifier;
    }
    static std::string_view baseName(std::string_view rockRidge) {
        return rockRidge.substr(0, rockRidge.find(';'));
    }
    // STEM.EXT;N of d-characters, at most 8 and 3 of them, N the version's number.
    static bool fileIdentifier(const std::string& id, uint16_t number) {
        size_t dot = id.find('.'), semicolon = id.find(';');
        return dot != std::string::npos && semicolon != std::string::npos && dot < semicolon &&
               dot <= 8 && semicolon - dot - 1 <= 3 && semicolon > 1 &&
               dCharacters(id.substr(0, dot)) &&
               dCharacters(id.substr(dot + 1, semicolon - dot - 1)) &&
               id.substr(semicolon + 1) == std::to_string(number);
    }

    // A version's record: its date, its length and its bytes, at the one extent of its data.
    void version(const fuzzing::iso::Entry& e, const iso9660::FileVersion& v,
                 const std::string& path, const std::string& name) {
        const uint32_t size = tree_.dataSizes[v.data];
        FUZZ_CHECK(e.date == v.date, path + "\\" + name + ": its date");
        FUZZ_CHECK(e.length == size, path + "\\" + name + ": " + std::to_string(e.length) +
                                         " bytes, not " + std::to_string(size));
        if (size == 0) return;
        uint32_t& extent = extents_[v.data];
        if (extent == 0) {
            extent = e.extent;
            std::span<const uint8_t> bytes = reader_.data(e), expected = dataOf(v.data, size);
            FUZZ_CHECK(std::equal(bytes.begin(), bytes.end(), expected.begin()),
                       path + "\\" + name + ": its bytes");
        }
        FUZZ_CHECK(extent == e.extent,
                   path + "\\" + name + ": another extent than its shared data's");
    }

    const ImageTree& tree_;
    const fuzzing::iso::Reader& reader_;
    const fuzzing::iso::Image& image_;
    std::vector<uint32_t> extents_ = std::vector<uint32_t>(tree_.dataSizes.size());  // 0: none yet
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const ImageTree tree = treeOf(in);
    std::string why;
    auto writer = iso9660::ImageWriter::plan(tree, why);
    FUZZ_CHECK(writer != nullptr, "a tree a volume can hold refused: " + why);
    // Kept from one input to the next: an image of fresh memory each time costs its pages.
    static MemoryOutput out;
    out.bytes.clear();
    out.bytes.reserve(writer->size());
    std::vector<int> asked(tree.dataSizes.size());
    bool written = writer->write(
        out,
        [&](uint32_t piece, iso9660::Output& to) {
            ++asked.at(piece);
            return to.write(dataOf(piece, tree.dataSizes[piece]));
        },
        why);
    FUZZ_CHECK(written, "the image was not written: " + why);
    FUZZ_CHECK(out.bytes.size() == writer->size(), "the image is not the size planned");
    for (uint32_t piece = 0; piece < tree.dataSizes.size(); ++piece)
        FUZZ_CHECK(asked[piece] == (tree.dataSizes[piece] ? 1 : 0),
                   "data piece " + std::to_string(piece) + " asked for " +
                       std::to_string(asked[piece]) + " times");

    fuzzing::iso::Reader reader(out.bytes);
    fuzzing::iso::Image image;
    FUZZ_CHECK(reader.read(image, why), "the image does not read: " + why);
    FUZZ_CHECK(image.primary.directories.size() == tree.directories.size() &&
                   image.joliet.directories.size() == tree.directories.size(),
               "directories: " + std::to_string(image.primary.directories.size()) + " and " +
                   std::to_string(image.joliet.directories.size()) + " for " +
                   std::to_string(tree.directories.size()));
    std::string label = tree.volumeId;
    label.resize(32, ' ');
    FUZZ_CHECK(image.primary.volumeId == label, "the volume identifier: " + image.primary.volumeId);
    std::string jolietLabel = ucs2(tree.volumeId);
    while (jolietLabel.size() < 32) jolietLabel += std::string("\0 ", 2);
    FUZZ_CHECK(image.joliet.volumeId == jolietLabel, "the Joliet volume identifier");
    Comparison compared(tree, reader, image);
    compared.directory(false, 0, 0, "");
    compared.directory(true, 0, 0, "");
    return 0;
}
