// OPINIT: initialises the volume in the drive that RequestState names.
#pragma once

void initializeVolume();
