// The menu's ERADICATE dialog: asks for the file and how many versions, then runs
// ERADICATE.
#pragma once

void runEradicateDialog();
