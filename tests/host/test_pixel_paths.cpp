// The pixel conversion's paths for the layouts the host meets most (integer
// samples of the files' and worlds' full scales, RGBA and ARGB) against the
// rounding formula sample by sample, and the conversion in strips identical
// to the conversion on one thread.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "frame.h"
#include "pixels.h"

namespace {

using vphost::PixelView;
using vphost::SampleType;

struct Layout {
  SampleType type;
  uint32_t max;
  std::array<uint8_t, 4> order;
};

// Every layout of integer samples the host converts between: 8-bit worlds
// and frames, 8-bit values in 16-bit storage, deep worlds, 16-bit files; in
// either channel order, and one order that is no turn of the other.
const std::vector<Layout>& layouts() {
  static const std::vector<Layout> all = [] {
    std::vector<Layout> v;
    for (const auto order : {vphost::kOrderRGBA, vphost::kOrderARGB, std::array<uint8_t, 4>{2, 1, 0, 3}})
      for (const auto& [type, max] : {std::pair{SampleType::kU8, 255u}, std::pair{SampleType::kU16, 255u},
                                     std::pair{SampleType::kU16, 32768u}, std::pair{SampleType::kU16, 65535u}})
        v.push_back({type, max, order});
    return v;
  }();
  return all;
}

uint32_t sampleAt(const std::vector<uint8_t>& bytes, SampleType t, size_t i) {
  return t == SampleType::kU8 ? bytes[i] : reinterpret_cast<const uint16_t*>(bytes.data())[i];
}

// A view over `bytes` of a frame w x h of one sample type and order.
PixelView viewOver(std::vector<uint8_t>& bytes, int w, int h, SampleType type, uint32_t max,
                   std::array<uint8_t, 4> order) {
  const size_t sample = type == SampleType::kU8 ? 1 : type == SampleType::kU16 ? 2 : 4;
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(w) * 4 * static_cast<ptrdiff_t>(sample) + 16;  // padded rows
  bytes.assign(static_cast<size_t>(rowBytes) * static_cast<size_t>(h), 0);
  return PixelView{bytes.data(), rowBytes, w, h, type, max, order};
}

// Every sample, samples above full scale among them, lands where its channel
// goes and holds the formula's value.
TEST(PixelPaths, EveryPairOfTheHostsLayoutsFollowsTheFormula) {
  const int w = 97, h = 3;
  for (const Layout& from : layouts())
    for (const Layout& to : layouts()) {
      std::vector<uint8_t> src, dst;
      const PixelView in = viewOver(src, w, h, from.type, from.max, from.order);
      const PixelView out = viewOver(dst, w, h, to.type, to.max, to.order);
      uint16_t* wide = reinterpret_cast<uint16_t*>(src.data());
      for (int y = 0; y < h; ++y)
        for (int i = 0; i < 4 * w; ++i) {
          const uint32_t v = (uint32_t(y * 4 * w + i) * 2654435761u >> 7) % (from.max + 40);  // some above full scale
          const size_t at = size_t(y) * size_t(in.rowBytes) / sampleBytes(from.type) + size_t(i);
          if (from.type == SampleType::kU8)
            src[at] = static_cast<uint8_t>(std::min(v, 255u));
          else
            wide[at] = static_cast<uint16_t>(v);
        }
      vphost::convertPixels(in, out);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < 4; ++c) {
            const size_t s = size_t(y) * size_t(in.rowBytes) / sampleBytes(from.type) + 4 * size_t(x) + from.order[c];
            const size_t d = size_t(y) * size_t(out.rowBytes) / sampleBytes(to.type) + 4 * size_t(x) + to.order[c];
            // One layout is copied as it stands.
            const bool copy = from.type == to.type && from.max == to.max && from.order == to.order;
            const uint32_t v = sampleAt(src, from.type, s);
            const uint32_t want = copy ? v
                                       : vphost::rescale(std::min(v, from.max), from.max, to.max) &
                                             (to.type == SampleType::kU8 ? 0xFFu : 0xFFFFu);
            ASSERT_EQ(sampleAt(dst, to.type, d), want) << from.max << "->" << to.max << " x " << x << " c " << c;
          }
    }
}

TEST(PixelPaths, ConversionInStripsEqualsTheConversionOnOneThread) {
  const int w = 720, h = 211;  // rows not a multiple of any strip count
  for (const Layout& from : layouts())
    for (const Layout& to : layouts()) {
      std::vector<uint8_t> src, one, strips;
      const PixelView in = viewOver(src, w, h, from.type, from.max, from.order);
      for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
      const PixelView a = viewOver(one, w, h, to.type, to.max, to.order);
      const PixelView b = viewOver(strips, w, h, to.type, to.max, to.order);
      vphost::convertPixels(in, a);
      vphost::convertPixelsInStrips(in, b);
      EXPECT_EQ(one, strips) << from.max << " -> " << to.max;
    }
}

}  // namespace
