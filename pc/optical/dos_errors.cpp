#include "pc/optical/dos_errors.h"

namespace pc::optical {

DosError toDosError(const volume::Status& status, DosError missing) {
    switch (status.code()) {
        case volume::Code::Ok:
            return DosError::None;
        case volume::Code::NotFound:
            return missing;
        case volume::Code::InvalidName:
            return missing;
        case volume::Code::PathNotFound:
            return DosError::PathNotFound;
        case volume::Code::AccessDenied:
            return DosError::AccessDenied;
        // The volume's capacity or the host's disk under its image: to DOS both are a
        // full disk.
        case volume::Code::Full:
        case volume::Code::HostFull:
            return DosError::DiskFull;
        // A volume that was never initialised, failed its checks or can no longer be
        // written, or an image another program keeps, is to DOS a drive that is not ready.
        // (An image file that is no file never becomes a drive.)
        case volume::Code::NotInitialised:
        case volume::Code::Corrupt:
        case volume::Code::Failed:
        case volume::Code::NotSynced:
        case volume::Code::InUse:
        case volume::Code::NotAFile:
            return DosError::DriveNotReady;
    }
    return DosError::GeneralFailure;
}

}  // namespace pc::optical
