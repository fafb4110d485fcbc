// VLIST: lists the versions of the files that RequestState names.
#pragma once

// Exit code of a command-line listing that could not be made: the drive was not ready.
constexpr int kListingNotMadeExit = 1;

void listVersions(int interactive);
