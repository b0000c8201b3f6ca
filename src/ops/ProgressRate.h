// The rate and time-left text of a long operation's progress display.
#pragma once
#include <cstdint>
#include <string>

class CTexts;

// done of total steps after seconds, each step bytesPerStep bytes (0: unknown, the rate is left out).
// "20.0 MB/s, 0:42 left" (MB of 10^6 bytes, the unit cards are sold in), "1:02:03 left" from an hour
// on, in the texts' language; empty before the first step.
std::string FormatProgressRate(const CTexts& texts, std::uint64_t done, std::uint64_t total, std::uint64_t bytesPerStep,
                               double seconds);
