// Message boxes drawn into host bitmaps: the whole frame red, the text black
// in Helvetica (found through fontconfig) at 36 points (one point a pixel),
// centred both ways. A text wider than the bitmap is set again at the whole
// point size that makes it as wide as the bitmap, and then a point smaller
// at a time until its ink lies within the bitmap (at least 1 point); lines
// are split at '\n', the widest line is the text's width, and the text is
// clipped to the bitmap. Texts are UTF-8.
#pragma once

#include <string>

#include "fx_image.h"
#include "pixel_functions.h"

struct TextExtent {
  double width = 0;   // pixels
  double height = 0;  // pixels: the lines' count times the line height
  int inkLeft = 0;    // the columns [inkLeft, inkRight) the glyphs cover, the
  int inkRight = 0;   // lines starting at column 0 (both 0 without ink)
};

// The text's extent at `points`, measured as it is drawn; false when no font
// can be had.
[[nodiscard]] FXHB_API bool measureText(const std::string& text, double points, TextExtent& extent);

// The point size a text is drawn at in a bitmap `width` pixels wide.
[[nodiscard]] FXHB_API double textBoxPointSize(const std::string& text, unsigned width);

// Draws the box in the bitmap's own channel order and depth (8-bit, 16-bit
// full scale 32767, float 1.0). Nothing is drawn into a bitmap without
// pixels or of a depth other than 8, 16 or 32; without a font the frame is
// red without text.
FXHB_API void drawTextBox(const std::string& text, FxBitmap* bitmap);
