// Argument checks shared by vintrel-cli's commands; each tells the user on stderr what was wrong.
#pragma once
#include <string>
#include <vector>

struct CliContext;

// A slot number lowest..8. False (told on stderr) otherwise.
bool ParseSlot(const std::string& text, int lowest, int& slot);
// Prints "usage: vintrel-cli USAGE" and returns the usage-error exit code 2.
int Usage(const char* usage);
// Takes every "--yes" out of arguments into the context (commands accept it after their arguments too).
std::vector<std::string> TakeYes(const std::vector<std::string>& arguments, CliContext& context);
// Takes every flag (e.g. "--verify") out of arguments; true when there was one.
bool TakeFlag(std::vector<std::string>& arguments, const std::string& flag);
