// Text from a card for vintrel-cli's plain output: a clip name may hold any bytes, and none of them
// may reach the terminal as a control sequence or break the one-line-per-slot format.
#pragma once
#include <string>

// Control characters (C0, DEL and C1), bytes that are not UTF-8 and backslashes become \xNN (\\ for
// a backslash); everything else, other UTF-8 characters included, stays as it is.
std::string TerminalText(const std::string& text);
// A message of several lines for the terminal: each line as TerminalText has it, the line breaks kept.
std::string TerminalLines(const std::string& text);
