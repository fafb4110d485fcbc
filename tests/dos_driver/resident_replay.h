// The resident driver's replay of image bytes on the host, and the native store's replay
// of the same bytes, for comparing the two.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dos_driver/image_replay.h"
#include "volume/replay.h"

namespace host_driver {

// The resident replay over `image` (host_driver::machine() holds the image after it),
// tables sized as ORV7D40 sizes them (withRoomToGrow); the volume state set up as the driver
// starts.
resident::ImageFacts residentReplay(const std::vector<uint8_t>& image);
// The native store's replay as a mount makes it (data payloads verified when read).
volume::Replay nativeReplay(const std::vector<uint8_t>& image);

}  // namespace host_driver
