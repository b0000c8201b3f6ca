// Argument checks shared by vintrel-cli's commands; each tells the user on stderr what was wrong.
#pragma once
#include <string>
#include <vector>

#include "video/IVideoImporter.h"

struct CliContext;

// A number written as decimal digits only (no sign, no spaces) within lowest..highest.
bool ParseWholeNumber(const std::string& text, long lowest, long highest, int& value);
// A slot number lowest..8. False (told on stderr) otherwise.
bool ParseSlot(const std::string& text, int lowest, int& slot);
// Prints "usage: vintrel-cli USAGE" and returns the usage-error exit code 2.
int Usage(const char* usage);
// Takes every "--yes" out of arguments into the context (commands accept it after their arguments too).
std::vector<std::string> TakeYes(const std::vector<std::string>& arguments, CliContext& context);
// The conversion options of open-clip and write-clip: --aspect 4:3|16:9, --fill, --audio-stream N.
// 1 when arguments[i] is one of them (i then points at its last word), 0 when it is not, -1 when its
// value is wrong (told on stderr).
int ParseImportOption(const std::vector<std::string>& arguments, std::size_t& i, VideoImportOptions& options);

// Takes every flag (e.g. "--verify") out of arguments; true when there was one.
bool TakeFlag(std::vector<std::string>& arguments, const std::string& flag);
