// Opening an image for one command, and reporting the volume's answers on stderr.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "volume/check.h"
#include "volume/volume.h"

namespace voltool {

// Prints "voltool: <text>" on stderr, every control character in it escaped (\xHH).
void complain(const std::string& text);

// How long an image another program holds is waited for (the --wait option).
void setLockWait(std::chrono::milliseconds limit);

// Opens `image` (a regular file only, never waited on); on failure it has complained
// and `exitCode` says how to end.
std::unique_ptr<volume::Storage> openImage(const std::string& image, bool readOnly, int& exitCode);

// Mounts `image`; on failure it has complained and `exitCode` says how to end. A
// changing command refuses a damaged volume; a reading one warns and goes on.
std::unique_ptr<volume::Volume> openVolume(const std::string& image, bool changing, int& exitCode);

// The exit code for a volume's refusal or failure, after complaining with `what` (the
// path acted on) and, for a failure, the volume's words for it: the one place where a
// volume's status becomes an exit code.
int refuse(const std::string& image, const std::string& what, const volume::Status& status);

// A reading command's end on a volume that reads as not initialised: where damage was
// found, the damage may have taken the initialisation itself, so what the volume holds
// cannot be told and it ends as damage; otherwise it is a refusal, there being nothing
// `to` do ("to export").
int uninitialisedVolume(const std::string& image, const volume::Volume& vol, const std::string& to);

// The system's words for the read error a check met ("Input/output error").
std::string readFailureWords(const volume::CheckReport& report);

}  // namespace voltool
