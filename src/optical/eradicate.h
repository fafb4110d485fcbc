// ERADICATE: permanently erases the latest version of a file, or all of them.
#pragma once

void eradicateFile();
