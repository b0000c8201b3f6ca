#include <gtest/gtest.h>

#include "app/Texts.h"
#include "ops/ProgressRate.h"

namespace {
TEST(ProgressRateTest, RateAndTimeLeftFromTheStepsDone) {
  struct Row {
    std::uint64_t done, total, bytesPerStep;
    double seconds;
    const char* text;
    const char* why;
  };
  const Row rows[] = {
      {0, 100, 144384, 1.0, "", "nothing done yet: no rate to tell"},
      {277, 1501, 144384, 2.0, "20.0 MB/s, 0:09 left", "a clip at a card's pace (8.8 s left, rounded up)"},
      {43200, 43200, 20480, 44.0, "20.1 MB/s, 0:00 left", "the end of a clock"},
      {1, 43200, 20480, 1.0, "0.0 MB/s, 11:59:59 left", "hours are shown as such"},
      {500, 1000, 0, 10.0, "0:10 left", "steps of unknown size: the time left only"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FormatProgressRate(CTexts(0), row.done, row.total, row.bytesPerStep, row.seconds), row.text) << row.why;
  }
  EXPECT_EQ(FormatProgressRate(CTexts(1), 277, 1501, 144384, 2.0), "20.0 МБ/с, осталось 0:09");
}
}  // namespace
