// Text for vintrel-cli's JSON output: strings quoted and escaped so any bytes give valid JSON.
#pragma once
#include <string>

// text as a JSON string literal, quotes included. Control characters, quotes and backslashes are
// escaped; bytes that are not UTF-8 (a card written elsewhere may hold any) become U+FFFD.
std::string JsonString(const std::string& text);
// JsonString(text), or null when text is empty (a date, a file name that is not there).
std::string JsonStringOrNull(const std::string& text);
