/*
 * Puts the volume's Error codes and the system's errno values into short English phrases, with
 * mount failures combining the two.
 */
#include "volume/volume.h"

#include <cerrno>
#include <cstring>

namespace volume {

std::string describeSystemError(int error) {
    // The system's own text for this code would not mention a lock.
    if (error == EWOULDBLOCK) return "the image is in use by another program";
    // The returned string copies strerror's buffer, which a later call may overwrite.
    return std::strerror(error);
}

std::string describeMountFailure(Error error, int cause) {
    if (error != Error::Failed) return "not a volume image, or its first record is damaged";
    // With cause 0 the suffix is dropped, since strerror(0) would describe success.
    return cause ? "read error: " + describeSystemError(cause) : "read error";
}

const char* describe(Error error) {
    switch (error) {
        case Error::None:
            return "no error";
        case Error::NotFound:
            return "not found";
        case Error::PathNotFound:
            return "path not found";
        case Error::AccessDenied:
            return "access denied";
        case Error::Full:
            return "volume full";
        case Error::NotInitialised:
            return "volume not initialised";
        case Error::Corrupt:
            return "volume corrupt";
        case Error::Failed:
            return "volume failed";
        case Error::InvalidName:
            return "invalid name";
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // when a new one lacks a case.
    return "unknown error";
}

}  // namespace volume
