/*
 * Checks LoadBinaryResource against the files under resources/binary: unknown numbers give an
 * empty view, known ones the same bytes as their file. Tests skip when a stored file or the blank
 * frame is absent, so they can run before all resources are in place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "support/TempDir.h"
#include "video/DvFrame.h"
#include "video/StoredResources.h"

namespace {

TEST(StoredResourcesTest, UnknownNumbersGiveAnEmptyView) {
  for (int number : {0, -1, 1, 129, 131, 142, 147, 57344}) {
    const auto view = LoadBinaryResource(number);
    EXPECT_TRUE(view.empty()) << number;
    EXPECT_EQ(view.size(), 0u) << number;
  }
}

// The carried bytes are the files of resources/binary, at the sizes the device and templates need.
TEST(StoredResourcesTest, CarriedFilesHaveTheirSizesAndBytes) {
  const struct {
    int number;
    std::size_t size;
  } cases[] = {{RESOURCE_BLANK_FRAME, FRAME_SIZE}, {RESOURCE_RGB_AVI_TRAILER, 504}, {RESOURCE_RGB_AVI_HEADER, 2056},
               {RESOURCE_DV_AVI_TRAILER, 888},      {RESOURCE_DV_AVI_HEADER, 65032}};
  int present = 0;
  for (const auto& entry : cases) {
    const std::string file = std::string(VINTREL_SOURCE_DIR) + "/resources/binary/" + std::to_string(entry.number) + ".bin";
    // A missing file is passed over here, but one that exists obliges the loader to return its
    // bytes.
    if (!std::filesystem::exists(file)) continue;
    ++present;
    const auto view = LoadBinaryResource(entry.number);
    EXPECT_EQ(view.size(), entry.size) << entry.number;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.data()), view.size()), ReadWholeFile(file))
        << entry.number;
    EXPECT_EQ(LoadBinaryResource(entry.number).data(), view.data()) << "views stay where they are";
  }
  // Skipping comes last so that the files present are compared first; a mismatch found above still
  // fails the test.
  if (present < static_cast<int>(std::size(cases))) GTEST_SKIP() << "only " << present << " stored files present yet";
}

TEST(StoredResourcesTest, BlankFramePassesTheDvFrameTest) {
  const auto frame = LoadBinaryResource(RESOURCE_BLANK_FRAME);
  if (frame.empty()) GTEST_SKIP() << "blank frame not stored yet";
  // Stops here on a wrong size, because IsDvFrame gets a bare pointer and cannot check the length.
  ASSERT_EQ(frame.size(), FRAME_SIZE);
  EXPECT_TRUE(IsDvFrame(frame.data()));
}

}  // namespace
