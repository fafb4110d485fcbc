// The menu's PROMOTE dialog: asks for the source, the target and the forms, then runs
// PROMOTE.
#pragma once

void runPromoteDialog();
