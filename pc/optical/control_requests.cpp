#include "pc/optical/control_requests.h"

#include <algorithm>

#include "pc/optical/dos_clock.h"
#include "pc/optical/dos_errors.h"
#include "pc/optical/packet_text.h"
#include "pc/optical/version_enumeration.h"
#include "volume/names.h"

namespace pc::optical {

namespace {

FarAddress farAt(const uint8_t* p) {
    return {le16(p), le16(p + 2)};
}

// The file a packet text names: an existing name, no wild cards, no directory.
DosError namedFile(MountedVolume& volume, const std::string& text, char letter, PacketPath& path) {
    if (DosError e = parsePacketPath(text, letter, PathUse::File, path); e != DosError::None)
        return e;
    if (path.leaf.empty()) return DosError::AccessDenied;  // the root or a directory
    if (!volume::validName(path.leaf)) return DosError::FileNotFound;
    if (volume.store().isDirectory(path.full())) return DosError::AccessDenied;
    return DosError::None;
}

DosError eradicate(MountedVolume& volume, char letter, const uint8_t* packet) {
    uint8_t scope = packet[1];
    if (scope != kEraseLatest && scope != kEraseAll) return DosError::InvalidData;
    DosResult<std::string> text = readCountedText(farAt(packet + 4), le16(packet + 8));
    if (!text.ok()) return text.error;
    PacketPath path;
    if (DosError e = namedFile(volume, text.value, letter, path); e != DosError::None) return e;
    // One version can be opened by its suffix, but erasing takes the newest or all.
    if (!path.suffix.empty()) return DosError::FileNotFound;
    // Erased, but the zero fill or its closing record failed: the versions are gone and
    // their bytes are still in the image until the next start fills them. The erasure
    // answers with that failure, so that the program shows why on the screen.
    volume::Status s = volume.store().eradicate(path.full(), scope == kEraseAll);
    volume.changed(s);
    return toDosError(s);
}

DosError initialise(MountedVolume& volume, const uint8_t* packet) {
    uint16_t time = le16(packet + 2), date = le16(packet + 4);
    // The fixed values at offsets 1 and 6 to 25 describe the medium the program
    // expects; this driver has one kind only and takes them as they come.
    std::string label;
    for (int i = 26; i < kInitRequestSize && packet[i] != 0; ++i) {
        char c = static_cast<char>(packet[i]);
        label.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
    }
    if (!volume::validLabel(label)) return DosError::InvalidData;
    volume::Status s = volume.store().initialise(label, time, date);
    volume.changed(s);
    return toDosError(s);
}

DosError shareCopy(MountedVolume& volume, char letter, const uint8_t* packet) {
    bool keepDate = packet[1] != 0;
    DosResult<std::string> sourceText = readPathText(farAt(packet + 2));
    if (!sourceText.ok()) return sourceText.error;
    DosResult<std::string> targetText = readPathText(farAt(packet + 6));
    if (!targetText.ok()) return targetText.error;

    PacketPath source, target;
    if (DosError e = namedFile(volume, sourceText.value, letter, source); e != DosError::None)
        return e;
    auto version = parseVersionSuffix(source.suffix);
    if (!version) return DosError::FileNotFound;
    if (DosError e = namedFile(volume, targetText.value, letter, target); e != DosError::None)
        return e;
    // The target's new version gets the next number; none can be asked for.
    if (!target.suffix.empty()) return DosError::AccessDenied;

    std::optional<std::pair<uint16_t, uint16_t>> stamp;
    if (!keepDate) {
        volume::DosStamp now = currentDosStamp();
        stamp = std::make_pair(now.time, now.date);
    }
    volume::Status s = volume.store().shareVersion(source.full(), *version, target.full(), stamp);
    volume.changed(s);
    return toDosError(s);
}

}  // namespace

DosError handleControlRequest(MountedVolume& volume, char letter, bool receive, FarAddress packet,
                              uint16_t length) {
    if (!volume.present()) return DosError::DriveNotReady;
    if (length == 0) return DosError::BadLength;
    uint8_t* bytes = memory().at(packet, length);
    if (!bytes) return DosError::InvalidData;

    uint8_t code = bytes[0];
    uint16_t needed = 0;
    if (receive) {
        if (code != kVersionQuery) return DosError::InvalidFunction;
        needed = kVersionQuerySize;
    } else if (code == kEradicateRequest) {
        needed = kEradicateRequestSize;
    } else if (code == kInitRequest) {
        needed = kInitRequestSize;
    } else if (code == kShareCopyRequest) {
        needed = kShareCopyRequestSize;
    } else {
        return DosError::InvalidFunction;
    }
    if (length < needed) return DosError::BadLength;

    // Only an initialisation can be made on a volume that was never initialised.
    if (!(!receive && code == kInitRequest) && !volume.ready()) return DosError::DriveNotReady;

    if (receive) return answerVersionQuery(volume, letter, bytes);
    switch (code) {
        case kEradicateRequest:
            return eradicate(volume, letter, bytes);
        case kInitRequest:
            return initialise(volume, bytes);
        default:
            return shareCopy(volume, letter, bytes);
    }
}

}  // namespace pc::optical
