/*
 * Checks what the picture box really paints by grabbing the widget into an image and reading
 * pixels back. A small striped picture makes shifted or swapped columns visible, and its mixed
 * transparency bytes show whether they leak into the output. The canvas has to be created before a
 * picture can appear.
 */
#include <gtest/gtest.h>

#include "ui/CPictureBox.h"
#include "UiFixture.h"

namespace {
// 4 x 2 pixels, each column its own colour, with transparency bytes that must not show.
CPicture StripedPicture() {
  CPicture picture;
  picture.Create(4, 2);
  const std::uint32_t colours[] = {0x00FF0000u, 0x8000FF00u, 0xFF0000FFu, 0x12345678u};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) picture.SetPixel(x, y, colours[x]);
  }
  return picture;
}

TEST(PictureBoxTest, ShowsPixelsOneToOneIgnoringTransparency) {
  TestApplication();
  CPictureBox box;
  box.CreateCanvas(4, 2);
  box.resize(4, 2);
  CPicture picture = StripedPicture();
  box.ShowPicture(&picture);
  QImage shown = box.grab().toImage();
  ASSERT_EQ(shown.size(), QSize(4, 2));
  for (int x = 0; x < 4; ++x) {
    // The mask removes the top byte, so only the colour is compared; the next check requires the
    // result to be opaque.
    EXPECT_EQ(shown.pixel(x, 1) & 0xFFFFFFu, picture.GetPixel(x, 1) & 0xFFFFFFu) << x;
    EXPECT_EQ(qAlpha(shown.pixel(x, 1)), 255) << x;
  }
}

TEST(PictureBoxTest, TwiceAsWideRepeatsEveryColumn) {
  TestApplication();
  CPictureBox box;
  box.CreateCanvas(4, 2);
  box.resize(8, 2);
  CPicture picture = StripedPicture();
  box.ShowPicture(&picture);
  QImage shown = box.grab().toImage();
  // Screen columns 0 and 1 both show picture column 0, and columns 6 and 7 show column 3.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(shown.pixel(x, 0) & 0xFFFFFFu, picture.GetPixel(x / 2, 0) & 0xFFFFFFu) << x;
}

TEST(PictureBoxTest, NullPictureShowsBlackAndNoCanvasPaintsNothing) {
  TestApplication();
  CPictureBox box;
  box.resize(4, 2);
  box.ShowPicture(nullptr);  // no canvas: nothing to do, no failure
  EXPECT_TRUE(box.ToImage().isNull());
  // Grabbing forces a paint while there is no canvas, which must pass without failure.
  box.grab();
  box.CreateCanvas(4, 2);
  CPicture picture = StripedPicture();
  box.ShowPicture(&picture);
  box.ShowPicture(nullptr);
  // This pixel held the last stripe's colour a moment ago, so a picture left standing would show
  // here.
  EXPECT_EQ(box.ToImage().pixel(3, 1), 0xFF000000u);
}
}  // namespace
