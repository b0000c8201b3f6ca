// The user's cache folder for Vintrel: $XDG_CACHE_HOME/vintrel when that is an absolute path, else
// $HOME/.cache/vintrel ("" without either). What lies there can be made again; deleting it loses nothing.
#pragma once
#include <string>

std::string DefaultCacheFolder();
// DefaultCacheFolder(), or without one a private temporary folder of this run.
std::string UserCacheFolder();
