// The menu's VLIST dialog: asks for the path and the forms, then runs VLIST.
#pragma once

void runVlistDialog();
