#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/Texts.h"
#include "ops/CCardSession.h"
#include "ops/ProgressRate.h"
#include "support/CScriptedHost.h"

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

TEST(ProgressRateTest, AResumedOperationIsMeasuredFromWhereItResumed) {
  CScriptedHost host;
  CServices services;
  CCardSession session(host, nullptr, services);
  // Resumed at 900 of 1000: ten steps in the second and more the rate waits for, so the ninety left
  // take nine seconds or more (counted from step 0 they would take a fraction of one).
  session.BeginProgress(1000);
  session.SetProgress(900);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  session.SetProgress(910);
  ASSERT_FALSE(host.m_Rates.empty());
  int minutes = 0, seconds = 0;
  ASSERT_EQ(std::sscanf(host.m_Rates.back().c_str(), "%d:%d", &minutes, &seconds), 2) << host.m_Rates.back();
  EXPECT_GE(minutes * 60 + seconds, 9) << host.m_Rates.back();
}
}  // namespace
