// The ledger's device in front of the card (every card the command line opens): what the card answers
// reaches the card object unchanged.
#include <gtest/gtest.h>

#include <cerrno>

#include "card/CBlockDeviceFilter.h"
#include "card/CDisk.h"
#include "ops/CWriteLedger.h"
#include "support/CMemoryDevice.h"

namespace {
// A card that refuses every flush with the given error.
class CFlushRefused : public CBlockDeviceFilter {
public:
  CFlushRefused(std::unique_ptr<IBlockDevice> inner, int error) : CBlockDeviceFilter(std::move(inner)), m_Error(error) {}
  bool Flush() override { return false; }
  int FlushError() const override { return m_Error; }

private:
  int m_Error;
};
}  // namespace

// A write-protected card refuses the flush with its own error: that is a write error, not a card that
// was taken out.
TEST(WriteLedger, AFlushRefusedByTheCardIsToldAsTheCardTellsIt) {
  struct Case {
    const char* why;
    int error;
    CardFailure failure;
  };
  const Case cases[] = {
      {"write-protected", EROFS, CardFailure::WRITE},
      {"taken out", ENOMEDIUM, CardFailure::GONE},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.why);
    auto card = std::make_unique<CFlushRefused>(std::make_unique<CMemoryDevice>(ONE_GIB), item.error);
    CDisk disk;
    ASSERT_EQ(disk.OpenDevice(std::make_unique<CLedgerDevice>(std::move(card), std::make_shared<CWriteLedger>()), 0),
              OPEN_OK);
    EXPECT_FALSE(disk.Flush());
    EXPECT_EQ(disk.GetFailure(), item.failure);
  }
}
