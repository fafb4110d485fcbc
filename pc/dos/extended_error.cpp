/*
 * Looks up the class, action and locus that go with a DOS error code, in a constant table with one
 * row per known code. Codes without a row get a general answer, so each error can be described.
 */
#include "pc/dos/extended_error.h"

#include <array>

namespace pc {

namespace {

// Classes, actions and loci as DOS 3.3 reports them.
enum Class : uint8_t {
    // These numbers go unchanged into the result's byte fields, so they must keep their values.
    // The enums are unscoped so that they convert to bytes without casts.
    OutOfResource = 1,
    Temporary = 2,
    Authorization = 3,
    Software = 7,
    NotFound = 8,
    BadFormat = 9,
    Media = 11,
    Unknown = 13,
};
enum Action : uint8_t { Retry = 1, Abort = 4, Panic = 5, UserFix = 3, RetryAfterFix = 7 };
enum Locus : uint8_t { AnyLocus = 1, BlockDevice = 2, MemoryLocus = 5 };

// The rows below are filled by position: code, class, action, locus.
struct Row {
    DosError code;
    uint8_t errorClass, action, locus;
};

// The order of the rows does not matter, as no code appears twice.
constexpr std::array kRows{
    Row{DosError::InvalidFunction, Software, Abort, AnyLocus},
    Row{DosError::FileNotFound, NotFound, UserFix, BlockDevice},
    Row{DosError::PathNotFound, NotFound, UserFix, BlockDevice},
    Row{DosError::TooManyOpenFiles, OutOfResource, Abort, AnyLocus},
    Row{DosError::AccessDenied, Authorization, UserFix, AnyLocus},
    Row{DosError::InvalidHandle, Software, Abort, AnyLocus},
    Row{DosError::ArenaTrashed, Software, Panic, MemoryLocus},
    Row{DosError::NotEnoughMemory, OutOfResource, Abort, MemoryLocus},
    Row{DosError::InvalidBlock, Software, Abort, MemoryLocus},
    Row{DosError::InvalidAccessCode, Software, Abort, AnyLocus},
    Row{DosError::InvalidData, BadFormat, Abort, AnyLocus},
    Row{DosError::InvalidDrive, NotFound, UserFix, BlockDevice},
    Row{DosError::NoMoreFiles, NotFound, UserFix, BlockDevice},
    Row{DosError::WriteProtected, Media, RetryAfterFix, BlockDevice},
    Row{DosError::DriveNotReady, Temporary, RetryAfterFix, BlockDevice},
    Row{DosError::BadLength, Software, Abort, AnyLocus},
    Row{DosError::SeekError, Media, Retry, BlockDevice},
    Row{DosError::WriteFault, Media, Retry, BlockDevice},
    Row{DosError::ReadFault, Media, Retry, BlockDevice},
    Row{DosError::GeneralFailure, Unknown, Abort, AnyLocus},
    Row{DosError::DiskFull, OutOfResource, Abort, BlockDevice},
};

}  // namespace

ExtendedError describeError(DosError code) {
    // No error leaves the three bytes at 0. FileNotFound gives class 8, action 3 and locus 2.
    if (code == DosError::None) return {};
    for (const Row& r : kRows) {
        if (r.code == code) return {code, r.errorClass, r.action, r.locus};
    }
    // The code itself is kept, with the same three values as GeneralFailure.
    return {code, Unknown, Abort, AnyLocus};
}

}  // namespace pc
