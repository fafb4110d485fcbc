// The menu's OPINIT dialog: asks for the drive and the label, then runs OPINIT.
#pragma once

void runOpinitDialog();
