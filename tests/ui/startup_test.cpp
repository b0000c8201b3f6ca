#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/CInstanceLock.h"
#include "support/TempDir.h"

namespace {
TEST(StartupTest, ASecondCopyEndsAtOnceWithoutAWindow) {
  std::string program = std::string(VINTREL_BINARY_DIR) + "/bin/vintrel";
  if (!std::filesystem::exists(program)) GTEST_SKIP() << "vintrel is not built";
  CTempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  CInstanceLock first;
  ASSERT_EQ(first.Acquire(), InstanceLockResult::ACQUIRED);
  // Were the lock not honoured, the window would run until the timeout kills it (status 124).
  int status = RunCommand("XDG_RUNTIME_DIR=" + runtime.Path().string() +
                          " QT_QPA_PLATFORM=offscreen timeout 20 " + program + " >/dev/null 2>&1");
  EXPECT_EQ(status, 0);
}
}  // namespace
