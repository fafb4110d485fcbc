// Which stored bytes a version reads: lets a copy of the volume keep what it shares.
#include "volume/store.h"

namespace volume {

Error ImageVolume::dataKey(const Path& file, uint16_t number, uint64_t& key) const {
    if (Error e = usable(false); e != Error::None) return e;
    if (!index_.initialised) return Error::NotInitialised;
    uint32_t id;
    if (Error e = findVersion(file, number, id); e != Error::None) return e;
    key = index_.versions[id].owner;
    return Error::None;
}

}  // namespace volume
