// The RGB cleaner bundle (fx-cleaner-rgb): the effect class and its render
// adapter around BaseCleanerRGBRender, and two comparison functions kept for
// debugging.
#include <array>
#include <cstddef>
#include <cstdio>

#include "BaseCleanerRGBRender.h"
#include "cleaner_adapter.h"
#include "cleaner_parameters.h"
#include "fx_log.h"

namespace {

constexpr auto kParams =
    cleanerParameters(0.05, std::array{floatSlider(kCleanerRGBGreenAdj, "G ch. Threshold Adj.", 1, 0.25, 4),
                                       floatSlider(kCleanerRGBBlueAdj, "B ch. Threshold Adj.", 1, 0.25, 4)});

// Counts, over rows x cols pixels, the pixels whose samples differ in each
// channel (A, R, G, B) between an ARGB buffer `b` and `a` (ARGB, or packed
// RGB when `aPacked`), both rows `pitch` bytes apart.
std::array<int, 4> differences(int rows, int cols, int pitch, const unsigned char* a, bool aPacked,
                               const unsigned char* b) {
  std::array<int, 4> diff{};
  if (a == nullptr || b == nullptr) return diff;
  for (int y = 0; y < rows; ++y) {
    const unsigned char* ra = a + static_cast<std::ptrdiff_t>(y) * pitch;
    const unsigned char* rb = b + static_cast<std::ptrdiff_t>(y) * pitch;
    for (int x = 0; x < cols; ++x)
      for (int c = aPacked ? 1 : 0; c < 4; ++c)
        diff[static_cast<size_t>(c)] += (aPacked ? ra[3 * x + c - 1] : ra[4 * x + c]) != rb[4 * x + c];
  }
  return diff;
}

}  // namespace

class FCCleanerRGBRender final : public FCCleanerRender<BaseCleanerRGBRender> {
 public:
  using FCCleanerRender::FCCleanerRender;
};

class FCCleanerRGB final : public FCMultiFrameEffect<FCCleanerRGBRender> {
 protected:
  std::span<const FxParamSpec> parameterSpecs() const override { return kParams; }
};

FX_PLUG_BUNDLE(FCCleanerRGB, "Cleaner (RGB)")

extern "C" __attribute__((visibility("default"))) void comparePtrs3and4(int rows, int cols, int rowBytes,
                                                                        unsigned char* rgb, unsigned char* argb) {
  const std::array<int, 4> d = differences(rows, cols, rowBytes, rgb, true, argb);
  char line[128];
  std::snprintf(line, sizeof line, "comparePtrs3and4 - rdiff - %d, gdiff - %d, bdiff - %d", d[1], d[2], d[3]);
  FxLogLine(line);
}

extern "C" __attribute__((visibility("default"))) void comparePtrs4and4(int rows, int cols, int rowBytes,
                                                                        unsigned char* a, unsigned char* b) {
  const std::array<int, 4> d = differences(rows, cols, rowBytes, a, false, b);
  char line[128];
  std::snprintf(line, sizeof line, "comparePtrs4and4 - adiff - %d, rdiff - %d, gdiff - %d, bdiff - %d", d[0], d[1],
                d[2], d[3]);
  FxLogLine(line);
}
