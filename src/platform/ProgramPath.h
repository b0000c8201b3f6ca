// Where the program lives and where its settings and log files go.
#pragma once
#include <string>

// The running program's own file (/proc/self/exe).
std::string GetProgramPath();
// The program's path with its extension replaced by extension (".ini", ".log"); when that folder
// cannot be written and no such file exists there, $XDG_CONFIG_HOME/vintrel/vintrel<extension>.
std::string SettingsFilePath(const std::string& extension);
// The same rule for a given program path.
std::string SettingsFilePathFor(const std::string& programPath, const std::string& extension);
