#include "volume/volume.h"

namespace volume {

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
    return "unknown error";
}

}  // namespace volume
