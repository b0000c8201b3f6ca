// The rate and time-left text of a long operation's progress display, and its units for other texts
// that tell sizes and times (the description plan's), so that both say the same of the same.
#pragma once
#include <cstdint>
#include <string>

class CTexts;

// done of total steps after seconds, each step bytesPerStep bytes (0: unknown, the rate is left out).
// "20.0 MB/s, 0:42 left" (MB of 10^6 bytes, the unit cards are sold in), "1:02:03 left" from an hour
// on, in the texts' language; empty before the first step.
std::string FormatProgressRate(const CTexts& texts, std::uint64_t done, std::uint64_t total, std::uint64_t bytesPerStep,
                               double seconds);

// bytes in MB of 10^6 bytes, one decimal: "20.0 MB".
std::string FormatMegabytes(double bytes);
// seconds as the display tells a time: "0:42", "1:02:03" from an hour on.
std::string FormatDuration(std::uint64_t seconds);
