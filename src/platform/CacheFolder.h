// The user's cache folder for Vintrel: $XDG_CACHE_HOME/vintrel when that is an absolute path, else
// $HOME/.cache/vintrel ("" without either). What lies there can be made again; deleting it loses nothing.
#pragma once
#include <string>

// Vintrel's folder in one of the user's base folders: $variable/vintrel when that is an absolute path,
// else $HOME/underHome/vintrel ("" without either). The cache folder and the state folder.
std::string XdgUserFolder(const char* variable, const char* underHome);
std::string DefaultCacheFolder();
// DefaultCacheFolder(), or without one a private temporary folder of this run.
std::string UserCacheFolder();
