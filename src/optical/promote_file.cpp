// PROMOTE: one version, the latest or every version of a file made the newest version
// of a target file, each by copyVersion.
#include "optical/promote_file.h"

#include <cstring>

#include "control/request_state.h"
#include "messages/catalogue.h"
#include "messages/message_numbers.h"
#include "optical/copy_version.h"
#include "optical/driver_interface.h"
#include "optical/paths.h"
#include "optical/version_query.h"
#include "platform/data_segment.h"
#include "platform/runtime.h"
#include "screen/message_box.h"

namespace {

// The source text of one version of the all-versions form: it is handed to DOS and to
// the driver by address, so it lives in the data segment.
struct VersionSourceText {
    char text[kPathSize];
};

bool hasWildCard(const char* path) {
    return std::strchr(path, '*') != nullptr || std::strchr(path, '?') != nullptr;
}

void refuse(int message) {
    showMessage(messageText(message));
}

// The message of the first test the request fails, in the order they are made; -1
// when it passes them all.
int refusalOf(const RequestState& request) {
    if (request.pathNotFound) return kMsgPathNotFound;
    if (hasWildCard(request.primaryPath) || hasWildCard(request.secondaryPath))
        return kMsgPromoteNoWildcards;
    if (std::strchr(request.secondaryPath, '[') != nullptr) return kMsgPromoteNoTargetVersion;
    if (request.versionMode == kAllVersions &&
        sameDosFile(request.primaryPath, request.secondaryPath))
        return kMsgInvalidFilenameParameter;
    if (request.versionMode == kNumberedVersion && request.versionNumber == 0)
        return kMsgInvalidFilenameParameter;
    return -1;
}

// The path with "[n]" or "[.]" appended, then copied. A suffix that would not fit the
// field is refused rather than cut.
void promoteOneVersion(RequestState& request) {
    char suffix[16];
    if (request.versionMode == kNumberedVersion) {
        platform::formatText(suffix, sizeof suffix, "[%d]", int{request.versionNumber});
    } else {
        std::strcpy(suffix, "[.]");
    }
    if (appendToPath(request.primaryPath, suffix) != 0) {
        refuse(kMsgInvalidFilenameParameter);
        return;
    }
    copyVersion(request.primaryPath, request.secondaryPath);
}

// Every version, asked for by index from the oldest (index N) to the newest (index 1),
// so that the newest ends as the target's newest. The driver failing a query (the one
// after index 1, or any other) ends it without a message.
void promoteAllVersions(RequestState& request) {
    const uint8_t drive = driveNumber(request);
    const char* lastSeparator = std::strrchr(request.primaryPath, '\\');
    const size_t directoryLength =
        lastSeparator ? static_cast<size_t>(lastSeparator - request.primaryPath) + 1 : 0;

    VersionQuery& query = versionQuery();
    startVersionSearch(request.primaryPath);
    sendVersionQuery(drive);  // a failure shows in the next query
    uint16_t index = query.word(VersionQuery::kVersionCount);
    query.setWord(VersionQuery::kVersionIndex, index);
    char name[sizeof versionEntry().entryName + 1] = {};
    std::memcpy(name, versionEntry().entryName, sizeof versionEntry().entryName);

    char* source = platform::dosRecord<VersionSourceText>().text;
    for (;;) {
        if (sendVersionQuery(drive) != 0) return;
        char suffix[16];
        platform::formatText(suffix, sizeof suffix, "[%d]",
                             int{query.word(VersionQuery::kVersion)});
        const size_t nameLength = std::strlen(name);
        if (directoryLength + nameLength + std::strlen(suffix) >= size_t{kPathSize}) {
            refuse(kMsgInvalidFilenameParameter);
            return;
        }
        std::memcpy(source, request.primaryPath, directoryLength);
        std::memcpy(source + directoryLength, name, nameLength);
        std::strcpy(source + directoryLength + nameLength, suffix);

        --index;
        query.setWord(VersionQuery::kVersionIndex, index);
        if (copyVersion(source, request.secondaryPath) != 0) return;
    }
}

}  // namespace

int appendToPath(char* field, const char* suffix) {
    const size_t length = std::strlen(field), more = std::strlen(suffix);
    if (length + more >= size_t{kPathSize}) return 1;
    std::memcpy(field + length, suffix, more + 1);
    return 0;
}

void promoteFile() {
    RequestState& request = requestState();
    if (checkDriver() != 0) return;
    int refusal = refusalOf(request);
    if (refusal >= 0) {
        refuse(refusal);
    } else if (request.versionMode == kAllVersions) {
        promoteAllVersions(request);
    } else {
        promoteOneVersion(request);
    }
}
