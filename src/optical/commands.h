// The four command operations and their menu dialogs. Each takes its input from
// RequestState and reports every outcome itself.
#pragma once

void initializeVolume();
void promoteFile();
void listVersions(int interactive);
void eradicateFile();

void runOpinitDialog();
void runPromoteDialog();
void runVlistDialog();
void runEradicateDialog();
