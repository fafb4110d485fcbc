// The writer's lock on a shared image: taken before a change (waiting a bounded time for
// another program), given back for a reader's while the program waits for its user, and
// what another program appended meanwhile read in before anything is decided on it.
#include <cerrno>

#include "volume/store.h"

namespace volume {

Status ImageVolume::beginChange() {
    if (Status s = usable(true); !s.ok()) return s;
    if (claimed_) return {};
    // A refusal (InUse) refuses this change only: the volume is still a reader's, and a
    // later change may get in once the others let the image go.
    if (Status s = takeLock(); !s.ok()) return s;
    return finishPendingErasures();
}

Status ImageVolume::takeLock() {
    uint64_t before = storage_->size();
    Status claimed = storage_->claim();
    if (!claimed.ok()) {
        if (storage_->lockLost())
            return fail(Status(Code::Failed,
                               "another program took the image while this one waited for it; "
                               "start again to see what it wrote"));
        if (claimed != Code::InUse) return fail(claimed.within("write to the image failed"));
        // Still a reader: what a writer appended while this one waited joins the index.
        if (Status s = followAppends(before); !s.ok()) return s;
        return Status(Code::InUse, "write to the image failed: " +
                                       describeSystemError(EWOULDBLOCK) + "; nothing was written");
    }
    claimed_ = true;
    return followAppends(before);
}

Status ImageVolume::followAppends(uint64_t before) {
    uint64_t now = storage_->size();
    // The same size is the same image, unless another program cut a torn tail this one
    // saw and appended as many bytes in its place.
    if (now == before && records_.tornTailStands()) return {};
    // Another program wrote while this one waited for it: what it appended joins the
    // index before anything is decided on it (it also cut any torn tail seen at mount).
    if (now < records_.end())
        return fail(Status(Code::Failed, "another program cut the image short"));
    dropWindow();
    uint64_t end = records_.end(), next = records_.nextSequence();
    Status followed = followImage(*storage_, records_.tag(), index_, end, next);
    records_.followed(end, next);
    if (!followed.ok())
        return fail(Status(Code::Failed,
                           "another program changed the image in a way this one cannot follow (" +
                               followed.message() + "); start again to recover"));
    return {};
}

Status ImageVolume::letOthersRead() {
    if (!claimed_ || !writers_.empty()) return {};
    claimed_ = false;
    if (storage_->release().ok() || !failure_.ok()) return {};
    return fail(Status(Code::Failed,
                       "another program took the image while this one gave its writer's lock "
                       "back; start again to see what it wrote"));
}

}  // namespace volume
