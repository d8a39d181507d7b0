// The message box, checked on the PNG files it makes: the whole frame red,
// the text black or blends of red and black, centred, set at 36 points or
// shrunk to the whole size that fits; in every depth and channel order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "FCImageDataStore.h"
#include "bitmap_frames.h"
#include "fake_host.h"
#include "png_io.h"
#include "support/temp_dir.h"
#include "text_box.h"

namespace {

const std::string kLongError = "Render Error:\nCould not load DLL function \xE2\x80\x98kxRez2XProc\xE2\x80\x99";
const std::string kShortError = "Render Error:\nNo";

// The box drawn into a bitmap of the format, saved as a 16-bit PNG and read
// back.
vphost::Frame drawn(const std::string& text, unsigned w, unsigned h, vphost::BitmapFormat format) {
  FxRef<vphost::FrameBuffer> buffer =
      FxRef<vphost::FrameBuffer>::adopt(vphost::FrameBuffer::create(static_cast<int>(w), static_cast<int>(h), format));
  FxRef<FxBitmap> bitmap = FxRef<FxBitmap>::adopt(buffer->bitmap(0, 0));
  FCImageDataStore::textBoxMessage_bitmap(text, bitmap.get());
  vphost::Frame f;
  vphost::bufferToFrame(*buffer, f, 16);
  vptest::TempDir dir;
  std::string error;
  EXPECT_TRUE(vphost::writePng(dir.file("box.png"), f, error)) << error;
  vphost::Frame back;
  EXPECT_TRUE(vphost::readPng(dir.file("box.png"), back, error)) << error;
  return back;
}

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // text pixels' bounds
  bool onlyRedBlack = true;
  bool opaque = true;
};

Box inspect(const vphost::Frame& f) {
  Box b;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const uint16_t* p = f.rowPtr(y) + 4 * x;
      if (p[1] != 0 || p[2] != 0) b.onlyRedBlack = false;
      if (p[3] != 65535) b.opaque = false;
      if (p[0] != 65535) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
    }
  return b;
}

TEST(TextBox, ShrinksALongTextToTheWholeSizeThatFits) {
  TextExtent at36;
  ASSERT_TRUE(measureText(kLongError, 36, at36)) << "no font for Helvetica";
  ASSERT_GT(at36.width, 320);
  const double size = textBoxPointSize(kLongError, 320);
  EXPECT_EQ(size, std::floor(320 * 36 / at36.width));
  TextExtent fitted;
  ASSERT_TRUE(measureText(kLongError, size, fitted));
  EXPECT_LE(fitted.width, 320);
  EXPECT_EQ(textBoxPointSize(kShortError, 320), 36);
  EXPECT_EQ(textBoxPointSize(std::string(400, 'W'), 8), 1) << "never below one point";
}

TEST(TextBox, RedFrameBlackTextCentredInEveryFormat) {
  const vphost::BitmapFormat formats[] = {{kFxPixelFormatARGB, 8}, {kFxPixelFormatRGBA, 8}, {kFxPixelFormatARGB, 16},
                                          {kFxPixelFormatRGBA, 16}, {kFxPixelFormatARGB, 32}, {kFxPixelFormatRGBA, 32}};
  const struct {
    const std::string* text;
    unsigned w, h;
  } cases[] = {{&kLongError, 320, 240}, {&kShortError, 320, 240}, {&kShortError, 700, 300}};
  for (const auto& c : cases)
    for (const vphost::BitmapFormat format : formats) {
      const std::string what = std::to_string(c.w) + " format " + std::to_string(format.pixelFormat) + " depth " +
                               std::to_string(format.depth);
      const vphost::Frame f = drawn(*c.text, c.w, c.h, format);
      const Box b = inspect(f);
      EXPECT_TRUE(b.onlyRedBlack) << what;
      EXPECT_TRUE(b.opaque) << what;
      ASSERT_GE(b.right, 0) << "no text: " << what;
      // Corners are red.
      for (const int y : {0, f.height - 1})
        for (const int x : {0, f.width - 1}) EXPECT_EQ(f.rowPtr(y)[4 * x], 65535) << what;
      // Some pixel is black: the text is drawn in full black.
      bool black = false;
      for (int y = b.top; y <= b.bottom && !black; ++y)
        for (int x = b.left; x <= b.right && !black; ++x) black = f.rowPtr(y)[4 * x] == 0;
      EXPECT_TRUE(black) << what;
      // The text box is centred: its ink lies within the measured box, whose
      // margins left and right are equal.
      const double points = textBoxPointSize(*c.text, c.w);
      TextExtent e;
      ASSERT_TRUE(measureText(*c.text, points, e));
      const double left = (c.w - e.width) * 0.5, top = (c.h - e.height) * 0.5;
      EXPECT_GE(b.left, std::floor(left) - 1) << what;
      EXPECT_LE(b.right, std::ceil(left + e.width) + 1) << what;
      EXPECT_GE(b.top, std::floor(top) - 1) << what;
      EXPECT_LE(b.bottom, std::ceil(top + e.height) + 1) << what;
      EXPECT_NEAR(b.left - left, c.w - (b.right + 1) - left, 6.0 * points / 36 + 1) << what;
    }
}

// The filters' texts at widths where the shrink rule's size is still too wide
// (hinted advances do not scale with the size) and at widths where it fits:
// the whole ink is drawn, inside the bitmap and centred, at the largest whole
// size up to the rule's at which it fits.
TEST(TextBox, InkFitsTheBitmapAtEveryWidth) {
  const std::string ascii = "Render Error:\nCould not load DLL function 'kxRez2XProc'";
  const std::string deinterlace = "Please de-interlace the clip\nto use this filter";
  const struct {
    const std::string* text;
    unsigned w;
    bool pastRule;  // the rule's size does not fit
  } cases[] = {{&ascii, 401, true},       {&ascii, 363, true},        {&ascii, 191, true},
               {&ascii, 58, true},        {&kLongError, 402, true},   {&kLongError, 134, true},
               {&deinterlace, 252, true}, {&deinterlace, 300, true},  {&deinterlace, 36, true},
               {&ascii, 320, false},      {&kLongError, 320, false},  {&ascii, 68, false},
               {&deinterlace, 432, false}, {&ascii, 700, false}};
  for (const auto& c : cases) {
    const std::string what = c.text->substr(c.text->find('\n') + 1, 12) + " at " + std::to_string(c.w);
    TextExtent at36;
    ASSERT_TRUE(measureText(*c.text, 36, at36));
    const double rule = at36.width > c.w ? std::floor(c.w * 36 / at36.width) : 36;
    const double points = textBoxPointSize(*c.text, c.w);
    if (c.pastRule)
      EXPECT_LT(points, rule) << what;
    else
      EXPECT_EQ(points, rule) << what;
    EXPECT_GE(points, 1) << what;

    const vphost::Frame f = drawn(*c.text, c.w, 160, {kFxPixelFormatARGB, 8});
    const Box b = inspect(f);
    ASSERT_GE(b.right, 0) << "no text: " << what;
    for (int y = 0; y < f.height; ++y) {
      EXPECT_NE(f.rowPtr(y)[0], 0) << what << " black in the first column, row " << y;
      EXPECT_NE(f.rowPtr(y)[4 * (c.w - 1)], 0) << what << " black in the last column, row " << y;
    }
    // The drawn ink is the measured ink, all of it, placed at the centred
    // origin.
    TextExtent e;
    ASSERT_TRUE(measureText(*c.text, points, e));
    const int origin = b.left - e.inkLeft;
    EXPECT_EQ(b.right + 1 - origin, e.inkRight) << what;
    EXPECT_NEAR(origin, (c.w - e.width) * 0.5, 0.5) << what;

    // A point larger, up to the rule's size, the ink placed the same way
    // would leave the bitmap.
    if (points < rule) {
      TextExtent larger;
      ASSERT_TRUE(measureText(*c.text, points + 1, larger));
      const double left = std::floor((c.w - larger.width) * 0.5 + 0.5);
      EXPECT_TRUE(left + larger.inkLeft < 0 || left + larger.inkRight > c.w) << what;
    }
  }
}

TEST(TextBox, ShortTextKeeps36Points) {
  const vphost::Frame f = drawn(kShortError, 700, 300, {kFxPixelFormatARGB, 8});
  const Box b = inspect(f);
  // A capital at 36 points is about 26 pixels tall; two lines about 60.
  EXPECT_GT(b.bottom - b.top, 50);
  EXPECT_LT(b.bottom - b.top, 90);
}

TEST(TextBox, ClipsToTinyBitmaps) {
  for (const unsigned w : {1u, 3u, 17u}) {
    const vphost::Frame f = drawn(kLongError, w, 2, {kFxPixelFormatRGBA, 16});
    EXPECT_TRUE(inspect(f).onlyRedBlack);
    EXPECT_TRUE(inspect(f).opaque);
  }
}

}  // namespace
