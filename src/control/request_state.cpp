/*
 * Hands out the request record; the reset empties each string through its first byte alone and
 * leaves the bytes behind it as they were.
 */
#include "control/request_state.h"

#include "platform/data_segment.h"

RequestState& requestState() {
    return platform::dosRecord<RequestState>();
}

void resetRequestState() {
    RequestState& r = requestState();
    r.reserved = 255;
    r.drive[0] = 0;
    r.primaryPath[0] = 0;
    r.secondaryPath[0] = 0;
    r.volumeLabel[0] = 0;
    r.shareData = r.keepDate = r.pauseListing = r.countOnly = r.reservedFlag = r.labelGiven = 0;
    r.pathNotFound = 0;
    r.wholeDirectory = 1;
}
