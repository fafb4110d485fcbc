// Opening an image for one command, and reporting the volume's answers on stderr.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "volume/volume.h"

namespace voltool {

// Prints "voltool: <text>" on stderr.
void complain(const std::string& text);

// How long an image another program holds is waited for (the --wait option).
void setLockWait(std::chrono::milliseconds limit);

// Opens `image` (a regular file only, never waited on); on failure it has complained
// and `exitCode` says how to end.
std::unique_ptr<volume::Storage> openImage(const std::string& image, bool readOnly, int& exitCode);

// Mounts `image`; on failure it has complained and `exitCode` says how to end. A
// changing command refuses a damaged volume; a reading one warns and goes on.
std::unique_ptr<volume::Volume> openVolume(const std::string& image, bool changing, int& exitCode);

// The exit code for a volume error of `vol`, after complaining with `what` (the path
// acted on) and, for a failure, its cause.
int refuse(const volume::Volume& vol, const std::string& image, const std::string& what,
           volume::Error error);

}  // namespace voltool
