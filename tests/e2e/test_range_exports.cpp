// The cleaning exports as the cleaning effects drive them: bound by name from
// the library, called tile by tile over real footage with seeded noise. The
// middle frame comes out clearly closer to the clean footage than the noisy
// frame and than its 3x3 Gaussian.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/clean_walk.h"
#include "filters/range/sndn.h"
#include "support/loaded_library.h"
#include "support/test_images.h"
#include "vidproc.h"

namespace {

using Clean8Fn = decltype(&kxsndn_8uRGBFn);
using CleanFn = decltype(&kxsndn_RGBFn);

// A clip of RGBX frames (colour in samples 0..2) at 8 or 16 bits (x128).
template <class S>
struct Clip {
  // Frame size in pixels; every load overwrites it, so all frames of a clip are taken to share one
  // size.
  int W = 0, H = 0;
  // One RGBX buffer per frame in load order, clean and noisy side by side; sample 3 of each pixel
  // stays 0.
  std::vector<std::vector<S>> clean, noisy;
};

// Loads count frames starting at city_<first> and scales each sample by 1 or 128. It adds Gaussian
// noise of 10 levels times that scale, seeded with seed + i, so each frame's noise differs from
// the others yet repeats from run to run.
template <class S>
Clip<S> loadClip(int first, int count, uint32_t seed) {
  Clip<S> c;
  // For 16 bits top is 255 * 128 = 32640, the largest sample a scaled 8-bit source can give.
  const double scale = sizeof(S) == 2 ? 128.0 : 1.0, top = 255.0 * scale;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "city_%03d.png", first + i);
    const vptest::Picture p = vptest::loadPng(vptest::dataPath(name), 3);
    c.W = p.width, c.H = p.height;
    std::mt19937 rng(seed + i);
    std::normal_distribution<double> noise(0.0, 10.0 * scale);
    std::vector<S> clean(size_t(c.W) * c.H * 4, 0), noisy(clean.size(), 0);
    for (int y = 0; y < c.H; ++y)
      for (int x = 0; x < c.W; ++x)
        for (int k = 0; k < 3; ++k) {
          const double v = p.rowPtr(y)[3 * x + k] * scale;
          const size_t j = (size_t(y) * c.W + x) * 4 + k;
          clean[j] = S(v);
          // Noise is rounded and clamped into 0..top so the cast to S cannot wrap, e.g. 8-bit 250
          // + 12.3 gives 262, then 255.
          noisy[j] = S(std::clamp(std::nearbyint(v + noise(rng)), 0.0, top));
        }
    c.clean.push_back(std::move(clean));
    c.noisy.push_back(std::move(noisy));
  }
  return c;
}

// Squared error over samples 0..2 only, each difference divided by the scale so 16-bit buffers are
// measured on the 8-bit peak of 255.
template <class S>
double psnr(const std::vector<S>& a, const std::vector<S>& b) {
  const double scale = sizeof(S) == 2 ? 128.0 : 1.0;
  double se = 0;
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (i % 4 == 3) continue;
    const double d = (double(a[i]) - double(b[i])) / scale;
    se += d * d;
    ++n;
  }
  return 10.0 * std::log10(255.0 * 255.0 / (se / n));
}

// The 3x3 binomial Gaussian of each colour channel, edges replicated.
template <class S>
std::vector<S> gauss3x3(const std::vector<S>& f, int W, int H) {
  // Starting from a copy keeps sample 3 of every pixel as it was in the input.
  std::vector<S> out(f);
  const int k[3] = {1, 2, 1};
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < 3; ++c) {
        double s = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            // Clamping the neighbour's coordinates repeats the edge pixels outside the frame.
            const int yy = std::clamp(y + dy, 0, H - 1), xx = std::clamp(x + dx, 0, W - 1);
            s += k[dy + 1] * k[dx + 1] * double(f[(size_t(yy) * W + xx) * 4 + c]);
          }
        // The weights (1,2,1) x (1,2,1) sum to 16, so dividing by 16 and rounding keeps flat areas
        // unchanged.
        out[(size_t(y) * W + x) * 4 + c] = S(std::nearbyint(s / 16));
      }
  return out;
}

// Effect-reachable settings: "Threshold" T, "Radius" 2.5, one iteration; the
// YC effect's chroma adjustments at their defaults (1.5, 1.5).
struct Settings {
  // In 8-bit levels; run multiplies it by 128 for 16-bit clips.
  float T;
  // run reads only bit 0: when it is set, the chroma thresholds and radii are scaled.
  int mode;  // 4 RGB, 5 YC
};

class RangeExports : public ::testing::Test {
 protected:
  // Both exports are bound by name, and a failed ASSERT here stops the test before any call
  // through a null pointer.
  void SetUp() override {
    ASSERT_TRUE(lib_.loaded()) << lib_.error();
    clean8_ = lib_.bind<Clean8Fn>("kxsndn_8uRGBFn");
    clean_ = lib_.bind<CleanFn>("kxsndn_RGBFn");
    ASSERT_NE(clean8_, nullptr);
    ASSERT_NE(clean_, nullptr);
  }

  // PSNR of the cleaned middle frame.
  template <class S>
  double run(const Clip<S>& clip, const Settings& s, bool viaFloat) {
    // The middle frame is the one cleaned: index 1 of 3 frames, index 2 of 5.
    const int n = static_cast<int>(clip.noisy.size()), cur = n / 2;
    const double scale = sizeof(S) == 2 ? 128.0 : 1.0;
    // For example, T = 12 becomes 1536 for 16-bit samples.
    const float T = static_cast<float>(s.T * scale);
    const bool yc = s.mode & 1;
    float thresholds[3] = {T, yc ? T * 1.5f : T, yc ? T * 1.5f : T};
    // In YC mode, channels 1 and 2 get 1.5 times the threshold and radius, so 2.5 becomes 3.75.
    float radii[3] = {2.5f, yc ? 3.75f : 2.5f, yc ? 3.75f : 2.5f};
    std::vector<const S*> frames;
    for (const auto& f : clip.noisy) frames.push_back(f.data());
    // The output starts as the noisy middle frame, so any sample the tiles do not write keeps its
    // noisy value.
    std::vector<S> out(clip.noisy[cur]);
    const int is16 = sizeof(S) == 2;
    // The 8-bit export takes no depth argument, while the float route takes is16.
    auto call = [&](void** tiles, int count, int current, int bw, int bh, int ox, int oy, int cw, int ch) {
      if (!viaFloat)
        return clean8_(tiles, count, current, bw, bh, ox, oy, cw, ch, thresholds, radii, 0, s.mode);
      return clean_(is16, tiles, count, current, bw, bh, ox, oy, cw, ch, thresholds, radii, 0, s.mode);
    };
    // The row stride is W * 4 samples, and a nonzero answer from the tile walk fails the test.
    EXPECT_EQ(vptest::cleanByTiles<S>(frames, clip.W * 4, clip.W, clip.H, cur, out.data(), call, 0), 0);
    return psnr(out, clip.clean[cur]);
  }

  // Chooses the threshold with the best PSNR on one clip, then checks that choice on other frames
  // with other seeds. The cleaned frame must beat the noisy frame by 3 dB and the Gaussian by 1
  // dB.
  template <class S>
  void chooseAndCheck(const char* label, int mode, bool viaFloat) {
    // Chosen on frames 30..32, checked on 34..36 and 34..38.
    const Clip<S> choose = loadClip<S>(30, 3, 1000);
    double best = -1;
    float bestT = 0;
    for (float T : {4.0f, 8.0f, 12.0f, 18.0f, 24.0f, 30.0f}) {
      const double p = run(choose, {T, mode}, viaFloat);
      // With a strict comparison, the smaller threshold wins when two PSNRs are equal.
      if (p > best) best = p, bestT = T;
    }
    for (int count : {3, 5}) {
      // Seed 2000 + count gives each checking clip noise unlike the choosing clip's seed 1000.
      const Clip<S> check = loadClip<S>(34, count, 2000 + count);
      const int cur = count / 2;
      const double noisy = psnr(check.noisy[cur], check.clean[cur]);
      const double gauss = psnr(gauss3x3(check.noisy[cur], check.W, check.H), check.clean[cur]);
      const double cleaned = run(check, {bestT, mode}, viaFloat);
      std::printf("[ PSNR ] %s %d frames, Threshold %.0f: noisy %.2f dB, 3x3 Gaussian %.2f dB, cleaned %.2f dB\n",
                  label, count, bestT, noisy, gauss, cleaned);
      EXPECT_GT(cleaned, noisy + 3.0) << label << " " << count;
      EXPECT_GT(cleaned, gauss + 1.0) << label << " " << count;
    }
  }

  vptest::LoadedLibrary lib_;
  Clean8Fn clean8_ = nullptr;
  CleanFn clean_ = nullptr;
};

// 8-bit clips go through the 8-bit export, and 16-bit clips go through the float route.
TEST_F(RangeExports, EightBitRgbCleansRealFootage) { chooseAndCheck<uint8_t>("8-bit RGB", 4, false); }
TEST_F(RangeExports, EightBitYcCleansRealFootage) { chooseAndCheck<uint8_t>("8-bit YC", 5, false); }
TEST_F(RangeExports, SixteenBitRgbCleansRealFootage) { chooseAndCheck<uint16_t>("16-bit RGB", 4, true); }
TEST_F(RangeExports, SixteenBitYcCleansRealFootage) { chooseAndCheck<uint16_t>("16-bit YC", 5, true); }

// Each export hands its arguments to its body in order: a rectangle whose
// origin and sides differ on the two axes, far enough from the tile's edges
// for every pass, in packed RGB tiles of three frames, gives the body's
// result and bytes.
TEST_F(RangeExports, GiveTheirBodiesResultsAndBytes) {
  // The rectangle starts at (14, 18) and is 40 x 24 inside 72 x 60 tiles.
  const int W = 72, H = 60, n = 3, x = 14, y = 18, w = 40, h = 24;
  float thresholds[3] = {12.0f, 18.0f, 18.0f}, radii[3] = {2.5f, 3.75f, 3.75f};
  for (const int is16 : {-1, 0, 1}) {  // -1: the 8-bit export
    const int scale = is16 == 1 ? 128 : 1;
    std::vector<std::vector<uint16_t>> wide(n);
    std::vector<std::vector<uint8_t>> viaExport(n), direct(n);
    for (int k = 0; k < n; ++k) {
      wide[size_t(k)].resize(size_t(3) * W * H);
      for (size_t i = 0; i < wide[size_t(k)].size(); ++i)
        wide[size_t(k)][i] = uint16_t((int((i * 7 + i / (3 * W) * 13 + k * 29) % 200) + 20) * scale);
      if (is16 == 1) {
        viaExport[size_t(k)].resize(wide[size_t(k)].size() * 2);
        // The 16-bit tile is the uint16 samples' raw bytes, twice as many as the samples.
        std::memcpy(viaExport[size_t(k)].data(), wide[size_t(k)].data(), viaExport[size_t(k)].size());
      } else {
        viaExport[size_t(k)].assign(wide[size_t(k)].begin(), wide[size_t(k)].end());
      }
      // Both sides start from identical bytes, so any difference afterwards comes from the calls.
      direct[size_t(k)] = viaExport[size_t(k)];
    }
    void* tilesA[n];
    void* tilesB[n];
    for (int k = 0; k < n; ++k) tilesA[k] = viaExport[size_t(k)].data(), tilesB[k] = direct[size_t(k)].data();
    const std::vector<uint8_t> before = viaExport[1];
    if (is16 < 0) {
      ASSERT_EQ(clean8_(tilesA, n, 1, W, H, x, y, w, h, thresholds, radii, 0, 5),
                sndn_8uRGBFn(tilesB, n, 1, W, H, x, y, w, h, thresholds, radii, 0, 5));
    } else {
      ASSERT_EQ(clean_(is16, tilesA, n, 1, W, H, x, y, w, h, thresholds, radii, 0, 5),
                sndn_RGBFn(is16, tilesB, n, 1, W, H, x, y, w, h, thresholds, radii, 0, 5));
    }
    EXPECT_TRUE(viaExport == direct) << is16;
    // Changed bytes in the middle frame show the call did work, so the equality above is not two
    // untouched copies.
    EXPECT_FALSE(viaExport[1] == before) << is16;
  }
}

TEST_F(RangeExports, RejectionsAnswerZeroAndNothingEscapes) {
  std::vector<uint8_t> tile(20 * 16 * 3, 7);
  void* tiles[1] = {tile.data()};
  float t[3] = {4, 4, 4}, r[3] = {1, 1, 1};
  // Each of these five calls is expected to answer as shown, with the shared tile left as filled.
  EXPECT_EQ(clean8_(tiles, 8, 0, 20, 16, 4, 4, 8, 8, t, r, 0, 4), 0);
  EXPECT_EQ(clean8_(tiles, 1, -1, 20, 16, 4, 4, 8, 8, t, r, 0, 4), 0);
  EXPECT_EQ(clean8_(nullptr, 1, 0, 20, 16, 4, 4, 8, 8, t, r, 0, 4), 0);
  EXPECT_EQ(clean_(1, tiles, 1, 0, 20, 16, 4, 4, -8, 8, t, r, 0, 4), 0);
  EXPECT_EQ(clean8_(tiles, 1, 0, 20, 16, 4, 4, 8, 8, t, r, 0, 0), 1);
  // A tile too large to allocate is an exception inside: the export answers 0.
  std::vector<void*> big(1, tile.data());
  EXPECT_EQ(clean_(1, big.data(), 1, 0, 100000000, 100000, 6, 6, 8, 8, t, r, 0, 4), 0);
  // None of the calls above changed the tile.
  EXPECT_EQ(tile, std::vector<uint8_t>(20 * 16 * 3, 7));
}

}  // namespace
