// The commands of voltool; each returns the process exit code.
#pragma once

#include <string>
#include <vector>

namespace voltool {

using Args = std::vector<std::string>;  // the words after the command name

int createCommand(const Args& args);
int initCommand(const Args& args);
int putCommand(const Args& args);
int incompleteCommand(const Args& args);
int getCommand(const Args& args);
int mkdirCommand(const Args& args);
int shareCommand(const Args& args);
int eraseCommand(const Args& args);
int listCommand(const Args& args);
int checkCommand(const Args& args);
int logCommand(const Args& args);
int sealCommand(const Args& args);
int verifyCommand(const Args& args);
int exportCommand(const Args& args);
int importCommand(const Args& args);
int mountCommand(const Args& args);
int umountCommand(const Args& args);
int repairCommand(const Args& args);

}  // namespace voltool
