#include "text_box.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

namespace {

constexpr double kPoints = 36.0;

// The font, opened once per process; FreeType faces are not re-entrant, so
// every use holds the lock.
struct Font {
  std::mutex lock;
  FT_Library library = nullptr;
  FT_Face face = nullptr;

  Font() {
    if (FT_Init_FreeType(&library) != 0) return;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) return;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Helvetica"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* file = nullptr;
    int index = 0;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) != 0) face = nullptr;
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
  }
  ~Font() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
};

Font& font() {
  static Font f;
  return f;
}

// The code points of a UTF-8 text; a malformed byte stands for itself.
std::vector<std::vector<char32_t>> lines(const std::string& text) {
  std::vector<std::vector<char32_t>> out(1);
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    char32_t c = s[i];
    int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0xF8) extra = 0;
    bool ok = extra > 0;
    for (int k = 1; ok && k <= extra; ++k) ok = i + k < n && (s[i + k] & 0xC0) == 0x80;
    if (ok) {
      c &= 0x3Fu >> extra;
      for (int k = 1; k <= extra; ++k) c = (c << 6) | (s[i + k] & 0x3F);
      i += static_cast<size_t>(extra) + 1;
    } else {
      ++i;
    }
    if (c == '\n')
      out.emplace_back();
    else if (c != '\r')
      out.back().push_back(c);
  }
  return out;
}

// One line laid out as it is drawn: the pen starts at `pen` (26.6 units) and
// moves by the hinted advances and the kerning; `place` gets every glyph that
// loads and renders, with its pen position in whole pixels. Answers where the
// pen ends.
template <class Place>
long layOut(FT_Face face, const std::vector<char32_t>& line, long pen, Place place) {
  FT_UInt previous = 0;
  for (const char32_t c : line) {
    const FT_UInt glyph = FT_Get_Char_Index(face, c);
    if (previous != 0 && glyph != 0 && FT_HAS_KERNING(face)) {
      FT_Vector k{};
      if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &k) == 0) pen += k.x;
    }
    previous = glyph;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0) continue;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) place(face->glyph, (pen + 32) >> 6);
    pen += face->glyph->advance.x;
  }
  return pen;
}

bool setSize(FT_Face face, double points) {
  return FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(points * 64.0)), 72, 72) == 0;
}

// The text's extent at the face's size, its lines starting at `pen` (26.6
// units); the ink's columns are where the glyphs' coverage is not 0.
TextExtent extentOf(FT_Face face, const std::vector<std::vector<char32_t>>& text, long pen) {
  long widest = 0;
  long inkLeft = std::numeric_limits<long>::max(), inkRight = std::numeric_limits<long>::min();
  for (const auto& line : text) {
    const long end = layOut(face, line, pen, [&](const FT_GlyphSlot slot, const long x) {
      const FT_Bitmap& g = slot->bitmap;
      for (unsigned i = 0; i < g.width; ++i)
        for (unsigned r = 0; r < g.rows; ++r)
          if (g.buffer[static_cast<ptrdiff_t>(r) * g.pitch + i] != 0) {
            inkLeft = std::min(inkLeft, x + slot->bitmap_left + i);
            inkRight = std::max(inkRight, x + slot->bitmap_left + i + 1);
            break;
          }
    });
    widest = std::max(widest, end - pen);
  }
  TextExtent e;
  e.width = widest / 64.0;
  e.height = static_cast<double>(text.size()) * face->size->metrics.height / 64.0;
  if (inkLeft < inkRight) {
    e.inkLeft = static_cast<int>(inkLeft);
    e.inkRight = static_cast<int>(inkRight);
  }
  return e;
}

// Where the lines start in a box `width` pixels wide, the text of width
// `textWidth` centred, in 26.6 units.
long centredPen(unsigned width, double textWidth) { return std::lround((width - textWidth) * 0.5 * 64.0); }

// Coverage (0..255) of the text drawn with its lines starting at `pen` (26.6
// units) and its box's top at `top`, into a width x height mask.
void rasterise(FT_Face face, const std::vector<std::vector<char32_t>>& text, long pen, double top, int width,
               int height, std::vector<uint8_t>& mask) {
  const double lineHeight = face->size->metrics.height / 64.0;
  const double ascender = face->size->metrics.ascender / 64.0;
  for (size_t l = 0; l < text.size(); ++l) {
    const long baseline = std::lround(top + ascender + static_cast<double>(l) * lineHeight);
    layOut(face, text[l], pen, [&](const FT_GlyphSlot slot, const long x) {
      const FT_Bitmap& g = slot->bitmap;
      const long x0 = x + slot->bitmap_left;
      const long y0 = baseline - slot->bitmap_top;
      for (unsigned r = 0; r < g.rows; ++r) {
        const long y = y0 + r;
        if (y < 0 || y >= height) continue;
        const uint8_t* src = g.buffer + static_cast<ptrdiff_t>(r) * g.pitch;
        for (unsigned i = 0; i < g.width; ++i) {
          const long xi = x0 + i;
          if (xi < 0 || xi >= width) continue;
          uint8_t& m = mask[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(xi)];
          m = static_cast<uint8_t>(std::min(255, m + src[i]));
        }
      }
    });
  }
}

// Red under black by coverage, opaque, in the bitmap's order and depth.
template <class T>
void compose(FxBitmap& b, const std::vector<uint8_t>& mask, double full) {
  const bool rgba = b.imageInfo().pixelFormat == kFxPixelFormatRGBA;
  const int a = rgba ? 3 : 0, r = rgba ? 0 : 1, g = rgba ? 1 : 2, bl = rgba ? 2 : 3;
  const unsigned w = b.width();
  for (unsigned y = 0; y < b.height(); ++y) {
    T* p = static_cast<T*>(b.dataPtrForPositionX_Y(0, y));
    const uint8_t* m = mask.data() + size_t{y} * w;
    for (unsigned x = 0; x < w; ++x, p += 4) {
      const double red = full * (255 - m[x]) / 255.0;
      p[a] = static_cast<T>(full);
      p[r] = static_cast<T>(std::is_floating_point_v<T> ? red : std::floor(red + 0.5));
      p[g] = T(0);
      p[bl] = T(0);
    }
  }
}

}  // namespace

bool measureText(const std::string& text, double points, TextExtent& extent) {
  Font& f = font();
  std::lock_guard<std::mutex> hold(f.lock);
  if (f.face == nullptr || !setSize(f.face, points)) return false;
  extent = extentOf(f.face, lines(text), 0);
  return true;
}

double textBoxPointSize(const std::string& text, unsigned width) {
  Font& f = font();
  std::lock_guard<std::mutex> hold(f.lock);
  if (f.face == nullptr || !setSize(f.face, kPoints)) return kPoints;
  const auto content = lines(text);
  const TextExtent at36 = extentOf(f.face, content, 0);
  double points = kPoints;
  if (at36.width > width && at36.width > 0)
    points = std::max(1.0, static_cast<double>(static_cast<float>(static_cast<int>((width * kPoints) / at36.width))));
  // Hinted advances do not scale with the size, so the text can still be too
  // wide at that size: it is set a point smaller until its ink, placed as it
  // is drawn, lies within the bitmap.
  for (; points > 1; points -= 1) {
    if (!setSize(f.face, points)) break;
    const TextExtent e = extentOf(f.face, content, 0);
    const TextExtent placed = extentOf(f.face, content, centredPen(width, e.width));
    if (placed.inkLeft >= 0 && placed.inkRight <= static_cast<long>(width)) break;
  }
  return points;
}

void drawTextBox(const std::string& text, FxBitmap* bitmap) {
  if (bitmap == nullptr || bitmap->dataPtr() == nullptr || bitmap->width() == 0 || bitmap->height() == 0) return;
  const unsigned depth = bitmap->depth();
  if (depth != 8 && depth != 16 && depth != 32) return;
  const int w = static_cast<int>(bitmap->width()), h = static_cast<int>(bitmap->height());
  std::vector<uint8_t> mask(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  const double points = textBoxPointSize(text, bitmap->width());
  {
    Font& f = font();
    std::lock_guard<std::mutex> hold(f.lock);
    if (f.face != nullptr && setSize(f.face, points)) {
      const auto content = lines(text);
      const TextExtent e = extentOf(f.face, content, 0);
      rasterise(f.face, content, centredPen(bitmap->width(), e.width), (h - e.height) * 0.5, w, h, mask);
    }
  }
  if (depth == 8)
    compose<uint8_t>(*bitmap, mask, 255.0);
  else if (depth == 16)
    compose<uint16_t>(*bitmap, mask, 32767.0);
  else
    compose<float>(*bitmap, mask, 1.0);
}
