// A version's bytes streamed out of a volume: a large version is read ahead on a second
// thread while the chunk before is written, so that reading and writing overlap.
#pragma once

#include <cstdint>

#include "tools/iso9660/writer.h"
#include "volume/volume.h"

namespace voltool {

struct StreamResult {
    volume::Status readError;
    bool sinkFailed = false;
    bool ok() const { return readError.ok() && !sinkFailed; }
};

// Streams version `version` of `file`, `size` bytes long, to `sink`. Nothing else may
// use the volume meanwhile.
StreamResult streamVersion(volume::Volume& vol, const volume::Path& file, uint16_t version,
                           uint64_t size, iso9660::Output& sink);

}  // namespace voltool
