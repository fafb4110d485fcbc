#include "pc/optical/packet_text.h"

#include "pc/dos/memory_access.h"
#include "volume/path_text.h"

namespace pc::optical {

DosResult<std::string> readCountedText(FarAddress where, uint16_t length) {
    DosError error = DosError::None;
    std::span<uint8_t> bytes = dosBuffer(where, length, error);
    if (error != DosError::None) return {{}, error};
    std::string text(bytes.begin(), bytes.end());
    if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return {std::move(text), DosError::None};
}

DosResult<std::string> readPathText(FarAddress where) {
    return readAsciiz(where, kMaxPathText, DosError::PathNotFound);
}

volume::Path PacketPath::full() const {
    volume::Path p = directory;
    if (!leaf.empty()) p.push_back(leaf);
    return p;
}

DosError parsePacketPath(std::string_view text, char letter, PathUse use, PacketPath& out) {
    out = {};
    // The driver has no current directory to resolve a relative text against, and
    // guessing one could erase the wrong file: every text starts at the root.
    std::string_view rest = text.size() >= 2 && text[1] == ':' ? text.substr(2) : text;
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) return DosError::PathNotFound;
    const DosPath root;
    auto rootOf = [&](char drive) -> const DosPath* { return drive == letter ? &root : nullptr; };
    DosResult<CleanPath> clean = cleanDosPath(text, letter, rootOf, use);
    if (!clean.ok()) return clean.error;
    std::vector<std::string> components = std::move(clean.value.path.components);
    if (!components.empty() && !clean.value.endsInSeparator) {
        out.leaf = std::move(components.back());
        components.pop_back();
        out.suffix = std::move(clean.value.path.versionSuffix);
    }
    out.directory = std::move(components);
    return DosError::None;
}

std::optional<uint16_t> parseVersionSuffix(std::string_view suffix) {
    if (suffix.empty()) return uint16_t{0};
    if (suffix.size() < 3 || suffix.front() != '[' || suffix.back() != ']') return std::nullopt;
    volume::VersionSuffix read = volume::readVersionSuffix(suffix.substr(1, suffix.size() - 2));
    if (read.kind == volume::VersionSuffix::Kind::Newest) return uint16_t{0};
    if (read.kind == volume::VersionSuffix::Kind::Malformed || !volume::versionInRange(read.number))
        return std::nullopt;
    return static_cast<uint16_t>(read.number);
}

}  // namespace pc::optical
