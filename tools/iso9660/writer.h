// Writes an ImageTree as an ISO 9660 image with Rock Ridge names, streamed: the
// descriptors, path tables and directories come from the tree, the files' bytes from a
// source asked for each piece of data once, however many versions share it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "tools/iso9660/image_tree.h"

namespace iso9660 {

class Output {
  public:
    virtual ~Output() = default;
    virtual bool write(std::span<const uint8_t> bytes) = 0;  // false stops the image
};

// Writes exactly the bytes of data piece `index` to `out`; false stops the image.
using DataSource = std::function<bool(uint32_t index, Output& out)>;

class ImageWriter {
  public:
    // Lays `tree` out; nullptr with `why` when it does not fit the format.
    static std::unique_ptr<ImageWriter> plan(const ImageTree& tree, std::string& why);
    virtual ~ImageWriter() = default;
    virtual uint64_t size() const = 0;  // of the whole image, in bytes
    // False when `out` or `data` failed, or `data` gave a piece of the wrong size (`why`).
    virtual bool write(Output& out, const DataSource& data, std::string& why) const = 0;
};

}  // namespace iso9660
