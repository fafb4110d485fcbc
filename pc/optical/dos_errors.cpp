#include "pc/optical/dos_errors.h"

namespace pc::optical {

DosError toDosError(volume::Error error, DosError missing) {
    switch (error) {
        case volume::Error::None:
            return DosError::None;
        case volume::Error::NotFound:
            return missing;
        case volume::Error::InvalidName:
            return missing;
        case volume::Error::PathNotFound:
            return DosError::PathNotFound;
        case volume::Error::AccessDenied:
            return DosError::AccessDenied;
        case volume::Error::Full:
            return DosError::DiskFull;
        // A volume that was never initialised, failed its checks or can no longer be
        // written is, to DOS, a drive that is not ready.
        case volume::Error::NotInitialised:
        case volume::Error::Corrupt:
        case volume::Error::Failed:
            return DosError::DriveNotReady;
    }
    return DosError::GeneralFailure;
}

}  // namespace pc::optical
