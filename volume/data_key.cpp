// Which stored bytes a version reads: lets a copy of the volume keep what it shares.
#include "volume/lookup.h"
#include "volume/store.h"

namespace volume {

Status ImageVolume::dataKey(const Path& file, uint16_t number, uint64_t& key) const {
    if (Status s = usable(false); !s.ok()) return s;
    if (!index_.initialised) return Status(Code::NotInitialised);
    uint32_t id;
    if (Status s = findVersion(index_, file, number, id); !s.ok()) return s;
    key = index_.versions[id].owner;
    return {};
}

}  // namespace volume
