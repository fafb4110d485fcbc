/*
 * Keeps one query packet and one entry area in the data segment and passes the packet to the
 * driver. startVersionSearch has to fill it before the first send, and later queries reuse it with
 * only some fields changed.
 */
#include "optical/version_query.h"

#include <cstring>

#include "optical/driver_interface.h"
#include "platform/data_segment.h"

VersionQuery& versionQuery() {
    return platform::dosRecord<VersionQuery>();
}
VersionEntry& versionEntry() {
    return platform::dosRecord<VersionEntry>();
}

void startVersionSearch(const char* searchText) {
    VersionQuery& q = versionQuery();
    q.bytes[VersionQuery::kRequestCode] = 1;
    q.bytes[VersionQuery::kSubfunction] = kNextVersion;
    q.bytes[VersionQuery::kAttributes] = kSearchAttributes;
    q.setWord(VersionQuery::kVersionCount, 0);
    q.setWord(VersionQuery::kVersion, 0);
    q.setWord(VersionQuery::kVersionIndex, 0);
    // The packet carries the text's address and not a copy, so `searchText` has to stay where it
    // is during the search.
    platform::storeFarPointer(q.bytes + VersionQuery::kPathPointer, platform::farOf(searchText));
    q.setWord(VersionQuery::kPathLength, static_cast<uint16_t>(std::strlen(searchText)));
    platform::storeFarPointer(q.bytes + VersionQuery::kEntryPointer,
                              platform::farOf(&versionEntry()));
}

int sendVersionQuery(uint8_t drive) {
    return deviceControl(kReceiveControlData, drive, &versionQuery(), kVersionQuerySize);
}
