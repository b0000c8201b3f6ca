/*
 * Turns step counts and elapsed seconds into progress text: the average speed since the start
 * gives the rate, and the steps still to go divided by that speed give the time left.
 */
#include "ops/ProgressRate.h"

#include <cstdio>

#include "app/TextIds.h"
#include "app/Texts.h"

namespace {
// MB of 10^6 bytes, the unit cards are sold in.
std::string MegabytesNumber(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", bytes / 1e6);
  return text;
}
}  // namespace

std::string FormatMegabytes(double bytes) { return MegabytesNumber(bytes) + " MB"; }

std::string FormatDuration(std::uint64_t seconds) {
  char text[32];
  // 3725 seconds become "1:02:05"; below an hour the hours are dropped and the minutes lose their
  // leading zero, so 65 gives "1:05".
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%u:%02u:%02u", static_cast<unsigned>(seconds / 3600),
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(seconds / 60), static_cast<unsigned>(seconds % 60));
  }
  return text;
}

std::string FormatProgressRate(const CTexts& texts, std::uint64_t done, std::uint64_t total, std::uint64_t bytesPerStep,
                               double seconds) {
  if (done == 0 || seconds <= 0) return {};
  double stepsPerSecond = static_cast<double>(done) / seconds;
  // The counts are unsigned, so a done beyond total would wrap to a huge rest; it is held at zero
  // instead.
  std::uint64_t rest = total > done ? total - done : 0;
  // Rounded up: "0:00 left" only at the very end.
  auto left = static_cast<std::uint64_t>(static_cast<double>(rest) / stepsPerSecond + 0.999);
  // After 200 of 1000 steps in 10 seconds, 800 steps at 20 a second leave "0:40".
  if (bytesPerStep == 0) return texts.FormatText(LEFT_TEXT, FormatDuration(left).c_str());
  std::string rate = MegabytesNumber(stepsPerSecond * static_cast<double>(bytesPerStep));
  return texts.FormatText(RATE_AND_LEFT_TEXT, rate.c_str(), FormatDuration(left).c_str());
}
