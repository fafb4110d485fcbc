// VLIST: lists the versions of the files that RequestState names.
#pragma once

void listVersions(int interactive);
