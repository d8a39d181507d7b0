// PNG files made in strips (PngEncoder) and written on several threads
// (PngWriter): read back through libpng, they hold the pixels they were made
// from, whatever the strips' sizes, order and threads.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pixels.h"
#include "png_encoder.h"
#include "png_io.h"
#include "png_writer.h"
#include "support/png_bytes.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace {

using vphost::PixelView;
using vphost::SampleType;

// Pixels of one layout, stored as 16-bit samples where the type asks.
struct Pixels {
  std::vector<uint16_t> samples;  // enough for either sample size, rows padded
  PixelView view;
};

// Noise over flat runs and ramps, so that the run-length matches and the
// Paeth predictions both meet something; alpha opaque unless `translucent`.
Pixels makePixels(int w, int h, SampleType type, uint32_t max, std::array<uint8_t, 4> order, bool translucent,
                  unsigned seed) {
  Pixels p;
  const int pad = 3;  // samples of padding at the end of each row
  const size_t rowSamples = static_cast<size_t>(w) * 4 + pad;
  p.samples.assign(rowSamples * static_cast<size_t>(h), 0);
  p.view.data = reinterpret_cast<uint8_t*>(p.samples.data());
  p.view.width = w;
  p.view.height = h;
  p.view.type = type;
  p.view.max = max;
  p.view.at = order;
  const size_t bytes = type == SampleType::kU8 ? 1 : 2;
  p.view.rowBytes = static_cast<ptrdiff_t>(rowSamples * bytes);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        const bool flat = (x / 16 + y / 8) % 3 == 0, ramp = x % 64 < 32;
        uint32_t v = flat ? max / 2 : ramp ? (x * 37 + y * 11 + c * 5) % (max + 1) : rng() % (max + 1);
        if (c == 3) v = translucent && (x + y) % 5 == 0 ? rng() % max : max;
        uint8_t* px = p.view.row(y) + bytes * (4 * static_cast<size_t>(x) + order[c]);
        if (bytes == 1)
          *px = static_cast<uint8_t>(v);
        else
          *reinterpret_cast<uint16_t*>(px) = static_cast<uint16_t>(v);
      }
  return p;
}

// The pixels as the file should hold them: RGBA samples of its size.
vphost::Frame expected(const PixelView& v, int bits) {
  vphost::Frame f;
  f.resize(v.width, v.height, bits);
  convertPixels(v, viewOf(f));
  return f;
}

// The file read back through libpng holds `want` (alpha only if it has it).
void expectFile(const std::string& path, const vphost::Frame& want, bool alpha) {
  const std::string bytes = vptest::readBytes(path);
  ASSERT_GT(bytes.size(), 26u);
  EXPECT_EQ(static_cast<int>(static_cast<uint8_t>(bytes[25])), alpha ? 6 : 2) << path;
  vphost::Frame got;
  std::string error;
  ASSERT_TRUE(vphost::readPng(path, got, error)) << error;
  ASSERT_EQ(got.bits, want.bits);
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  for (size_t i = 0; i < want.rgba.size(); ++i) {
    const uint16_t w = i % 4 == 3 && !alpha ? static_cast<uint16_t>(want.maxValue()) : want.rgba[i];
    ASSERT_EQ(got.rgba[i], w) << path << " sample " << i;
  }
}

// "f<n>.png".
std::string frameName(size_t n) {
  std::string name = "f";
  name += std::to_string(n);
  return name.append(".png");
}

struct Shape {
  int w, h;
  SampleType type;
  uint32_t max;
  std::array<uint8_t, 4> order;
  int bits;
  bool alpha;
};

// One row, odd sizes, a picture too small for a second strip, and pictures
// of several strips whose last is shorter than the others.
const Shape kShapes[] = {
    {1, 1, SampleType::kU8, 255, vphost::kOrderARGB, 8, false},
    {353, 1, SampleType::kU8, 255, vphost::kOrderARGB, 8, true},
    {7, 3, SampleType::kU16, 32768, vphost::kOrderARGB, 16, false},
    {1025, 97, SampleType::kU8, 255, vphost::kOrderARGB, 8, false},
    {1025, 97, SampleType::kU8, 255, vphost::kOrderRGBA, 8, true},
    {301, 211, SampleType::kU16, 65535, vphost::kOrderRGBA, 16, true},
    {301, 211, SampleType::kU16, 32768, vphost::kOrderARGB, 16, false},
    {513, 130, SampleType::kU16, 65535, vphost::kOrderRGBA, 8, false},
};

TEST(PngEncoder, StripsInAnyOrderMakeOneFileThatHoldsThePixels) {
  vptest::TempDir dir;
  int several = 0;
  for (const Shape& s : kShapes) {
    const Pixels p = makePixels(s.w, s.h, s.type, s.max, s.order, false, 7u + static_cast<unsigned>(s.w));
    // In order on this thread, through writePng.
    const std::string name = std::to_string(s.w) + "x" + std::to_string(s.h) + "_" + std::to_string(s.bits) +
                             (s.alpha ? "a" : "") + std::to_string(s.order[0]) + "_" + std::to_string(s.max);
    std::string error;
    ASSERT_TRUE(vphost::writePng(dir.file(name + ".png"), p.view, s.bits, s.alpha, error)) << error;
    expectFile(dir.file(name + ".png"), expected(p.view, s.bits), s.alpha);
    // Backwards, each strip on a thread of its own: the same bytes.
    vphost::PngEncoder e(p.view, s.bits, s.alpha);
    if (e.strips() > 1) ++several;
    std::vector<std::thread> threads;
    std::vector<char> ok(static_cast<size_t>(e.strips()), 0);
    for (int k = e.strips() - 1; k >= 0; --k)
      threads.emplace_back([&, k] { ok[static_cast<size_t>(k)] = e.encodeStrip(k) ? 1 : 0; });
    for (std::thread& t : threads) t.join();
    EXPECT_TRUE(std::all_of(ok.begin(), ok.end(), [](char c) { return c != 0; }));
    ASSERT_TRUE(vphost::writePng(dir.file(name + "_threads.png"), e, error)) << error;
    EXPECT_EQ(vptest::readBytes(dir.file(name + "_threads.png")), vptest::readBytes(dir.file(name + ".png")))
        << name;
  }
  EXPECT_GE(several, 4);  // the cases do reach strips of unequal size
  // Nothing but the files is left.
  int files = 0;
  for (const auto& f : std::filesystem::directory_iterator(dir.path())) files += f.path().extension() == ".png";
  EXPECT_EQ(files, 2 * static_cast<int>(std::size(kShapes)));
}

// The strips' IDAT chunks form one zlib stream whose check value zlib
// accepts, and a second reader (not the host's) reads the file alike.
TEST(PngEncoder, TheStripsFormOneCheckedZlibStream) {
  vptest::TempDir dir;
  const Pixels p = makePixels(1025, 97, SampleType::kU8, 255, vphost::kOrderARGB, false, 3);
  std::string error;
  const std::string path = dir.file("s.png");
  ASSERT_TRUE(vphost::writePng(path, p.view, 8, false, error)) << error;
  const std::string bytes = vptest::readBytes(path);
  std::string stream;
  int idats = 0;
  for (size_t at = 8; at + 12 <= bytes.size();) {
    const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])); };
    const uint32_t length = b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
    const std::string type = bytes.substr(at + 4, 4);
    const std::string body = bytes.substr(at + 4, 4 + length);
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    const auto c = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 8 + length + i])); };
    EXPECT_EQ(crc, c(0) << 24 | c(1) << 16 | c(2) << 8 | c(3)) << type;
    if (type == "IDAT") {
      stream += bytes.substr(at + 8, length);
      ++idats;
    }
    at += 12 + length;
  }
  EXPECT_GT(idats, 1);
  std::vector<uint8_t> raw(97 * (1 + 1025 * 3) + 1);
  uLongf size = static_cast<uLongf>(raw.size());
  ASSERT_EQ(uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(stream.data()),
                       static_cast<uLong>(stream.size())),
            Z_OK);
  EXPECT_EQ(size, 97u * (1 + 1025 * 3));
  for (size_t y = 0; y < 97; ++y) EXPECT_EQ(raw[y * (1 + 1025 * 3)], 4) << "row " << y << " is not Paeth-filtered";
  const vptest::Picture pic = vptest::loadPng(path, 3);
  const vphost::Frame want = expected(p.view, 8);
  ASSERT_EQ(pic.width, 1025);
  for (int y = 0; y < 97; ++y)
    for (int x = 0; x < 1025; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(pic.rowPtr(y)[3 * x + c], want.rowPtr(y)[4 * x + c]) << x << "," << y;
}

// Frames queued faster than they are written come out whole, on any number
// of writers; pixels left translucent keep their alpha.
TEST(PngWriter, WritesEveryFrameOnAnyNumberOfWriters) {
  struct Case {
    int threads, whileRendering;
  };
  for (const Case c : {Case{1, 1}, Case{3, 1}, Case{8, 2}}) {
    vptest::TempDir dir;
    std::vector<vphost::Frame> wants;
    std::vector<bool> alphas;
    {
      vphost::PngWriter writer(c.threads, c.whileRendering);
      for (int n = 0; n < 9; ++n) {
        const bool translucent = n % 4 == 1;
        auto p = std::make_shared<Pixels>(
            makePixels(n % 2 ? 513 : 301, 130, SampleType::kU8, 255, vphost::kOrderARGB, translucent, n));
        wants.push_back(expected(p->view, 8));
        alphas.push_back(translucent);
        ASSERT_TRUE(writer.submit(dir.file(frameName(n)), p->view, p, 8, false));
      }
      std::string error;
      ASSERT_TRUE(writer.finish(error)) << error;
      EXPECT_EQ(writer.written(), 9);
    }
    for (size_t n = 0; n < wants.size(); ++n)
      expectFile(dir.file(frameName(n)), wants[n], alphas[n]);
  }
}

// A write that fails is reported with its file; what was not begun is
// dropped, and no partial file stays behind.
TEST(PngWriter, AFailedWriteIsReportedAndLeavesNoPartialFile) {
  vptest::TempDir dir;
  vphost::PngWriter writer(4, 1);
  bool refused = false;
  for (int n = 0; n < 8 && !refused; ++n) {
    auto p = std::make_shared<Pixels>(makePixels(301, 130, SampleType::kU8, 255, vphost::kOrderARGB, false, n));
    const std::string name = n == 2 ? dir.file("missing/f2.png") : dir.file(frameName(n));
    refused = !writer.submit(name, p->view, p, 8, false);
  }
  std::string error;
  EXPECT_FALSE(writer.finish(error));
  EXPECT_EQ(error.rfind(dir.file("missing/f2.png") + ": ", 0), 0u) << error;
  EXPECT_LT(writer.written(), 8);
  for (const auto& f : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(f.path().extension(), ".png") << f.path();
}

}  // namespace
