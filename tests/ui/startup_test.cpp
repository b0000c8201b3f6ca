#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/CInstanceLock.h"
#include "support/TempDir.h"
#include "UiFixture.h"

namespace {
// Calls a function for every event of the objects it filters.
class CEventProbe : public QObject {
public:
  explicit CEventProbe(std::function<void(QEvent*)> seen) : m_Seen(std::move(seen)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    m_Seen(event);
    return false;
  }

private:
  std::function<void(QEvent*)> m_Seen;
};

class FirstPaintTest : public UiFixture {};

TEST_F(FirstPaintTest, TheWindowPaintsBeforeItsFirstCardDiscoveryReadsTheCard) {
  m_Window = std::make_unique<CTestWin>(&m_Drives, m_Services, &m_Dialogs);
  int paints = 0;
  bool cardOpenAtFirstPaint = false;
  CEventProbe probe([&](QEvent* event) {
    if (event->type() == QEvent::Paint && paints++ == 0) cardOpenAtFirstPaint = m_Window->Session().m_Disk.m_Open;
  });
  m_Window->installEventFilter(&probe);
  // However long the window waits to be shown, its discovery waits for it to be painted.
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 50) QCoreApplication::processEvents();
  EXPECT_FALSE(m_Window->Session().m_Disk.m_Open);
  m_Window->show();
  waited.restart();
  while (!m_Window->Session().m_Disk.m_Open && waited.elapsed() < 5000) QCoreApplication::processEvents();
  EXPECT_TRUE(m_Window->Session().m_Disk.m_Open);
  EXPECT_GT(paints, 0);
  EXPECT_FALSE(cardOpenAtFirstPaint);
  m_Window->removeEventFilter(&probe);
}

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
