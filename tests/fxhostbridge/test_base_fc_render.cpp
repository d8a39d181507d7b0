// The render adapter: quality gate, output buffer choice and layout, the
// output format check, input-to-output copies, frame transfer into fields,
// progress, and the processed-frame store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "BaseFCRender.h"
#include "FCImageDataStore.h"
#include "fake_host.h"
#include "support/guard_page.h"

namespace {

using fxtest::FakeHost;
using fxtest::makeBitmap;

// Sample i of a bitmap's rows holds a pattern of (x, y, channel).
void pattern(FxBitmap& b) {
  for (unsigned y = 0; y < b.height(); ++y) {
    uint8_t* p = static_cast<uint8_t*>(b.dataPtrForPositionX_Y(0, y));
    for (unsigned i = 0; i < 4 * b.width(); ++i) p[i] = static_cast<uint8_t>(i * 7 + y * 13 + 1);
  }
}

struct Render {
  FakeHost host;
  FxRenderInfo info;
  FxRef<FxBitmap> input, output;
  Render(unsigned w, unsigned h, unsigned format, unsigned quality = 2, unsigned outFormat = 99, unsigned ow = 0,
         unsigned depth = 8) {
    input = FxRef<FxBitmap>::adopt(makeBitmap(w, h, depth, format));
    output = FxRef<FxBitmap>::adopt(makeBitmap(ow ? ow : w, h, depth, outFormat == 99 ? format : outFormat));
    pattern(*input);
    info.time = 2;
    info.qualityLevel = quality;
    host.setBitmap(2, input.get());
  }
};

TEST(BaseFCRender, BelowHighQualityCopiesTheInputAndFailsSilently) {
  for (const unsigned quality : {0u, 1u, 3u}) {
    Render r(5, 3, kFxPixelFormatARGB, quality);
    BaseFCRender fc(r.output.get(), &r.info, &r.host, nullptr, r.input.get());
    EXPECT_FALSE(fc.conditionsValid());
    EXPECT_FALSE(fc.errorMessage().has_value());
    EXPECT_EQ(std::memcmp(r.output->dataPtr(), r.input->dataPtr(), 5 * 3 * 4), 0);
  }
}

TEST(BaseFCRender, RgbaGetsAnOwnBufferOneChannelLonger) {
  Render r(6, 2, kFxPixelFormatRGBA);
  BaseFCRender fc(r.output.get(), &r.info, &r.host, nullptr, r.input.get());
  fc.copyWholeInput = true;
  ASSERT_TRUE(fc.conditionsValid());
  EXPECT_TRUE(fc.useOutDataPtr());
  EXPECT_EQ(fc.getOutputRowBytes(), 24);
  unsigned char* plugin = fc.getOutputImagePtrPluginFormat();
  EXPECT_NE(plugin, static_cast<unsigned char*>(r.output->dataPtr()));
  EXPECT_EQ(fc.getOutputImagePtrARGB(), plugin - 1);
  // The copy landed one channel in: the ARGB view's channel 1 is red.
  EXPECT_EQ(fc.getOutputImagePtrARGB()[1], static_cast<uint8_t*>(r.input->dataPtr())[0]);
  EXPECT_EQ(std::memcmp(plugin, r.input->dataPtr(), 6 * 2 * 4), 0);
  FCImageDataStore* store = fc.createDataStore();
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(store->isInterLaceOfImage(2.5)) << "the store holds the frame of the render's time";
  store->transferToImage(r.output.get());
  EXPECT_EQ(std::memcmp(r.output->dataPtr(), r.input->dataPtr(), 6 * 2 * 4), 0);
  store->release();
}

TEST(BaseFCRender, WrongOutputFormatsAreNamed) {
  const struct {
    unsigned format;
    const char* text;
  } cases[] = {{4, "Wrong output Pixel Format 'R408'"},
               {5, "Wrong output Pixel Format 'R4FL'"},
               {7, "Wrong output Pixel Format 'Unknown'"}};
  for (const auto& c : cases) {
    fxtest::LogCapture log;
    Render r(4, 4, kFxPixelFormatARGB, 2, c.format);
    BaseFCRender fc(r.output.get(), &r.info, &r.host, nullptr, r.input.get());
    EXPECT_FALSE(fc.conditionsValid());
    ASSERT_TRUE(fc.errorMessage().has_value());
    EXPECT_EQ(*fc.errorMessage(), c.text);
    EXPECT_TRUE(log.has(std::string("Error message - ") + c.text));
  }
  EXPECT_EQ(getPixelFormatString(0), "RGBA");
  EXPECT_EQ(getPixelFormatString(2), "ARGB");
}

TEST(BaseFCRender, MissingHostInterfacesAreNamed) {
  const struct {
    const char* withheld;
    const char* text;
  } cases[] = {{"FxTemporalImageAPI", "Could not load 'FxTemporalImageAPI'"},
               {"FxParameterRetrievalAPI", "Could not retrieve 'FxParameterRetrievalAPI'"},
               {"FxProgressAPI", "Could not retrieve 'FxProgressAPI'"}};
  for (const auto& c : cases) {
    Render r(4, 4, kFxPixelFormatARGB);
    r.host.withheld.insert(c.withheld);
    BaseFCRender fc(r.output.get(), &r.info, &r.host, nullptr, r.input.get());
    EXPECT_FALSE(fc.conditionsValid());
    ASSERT_TRUE(fc.errorMessage().has_value());
    EXPECT_EQ(*fc.errorMessage(), c.text);
  }
}

TEST(BaseFCRender, OwnBufferRowsAreNotRoundedUp) {
  for (const auto& [depth, rowBytes] : {std::pair{8u, 7676}, std::pair{16u, 15352}}) {
    Render r(1919, 2, kFxPixelFormatARGB, 2, 99, 1920, depth);
    BaseFCRender fc(r.output.get(), &r.info, &r.host, nullptr, r.input.get());
    ASSERT_TRUE(fc.conditionsValid());
    EXPECT_TRUE(fc.useOutDataPtr()) << "sizes differ";
    EXPECT_EQ(fc.getOutputRowBytes(), rowBytes) << depth;
  }
}

TEST(BaseFCRender, ScaledCopiesRepeatOrPickColumns) {
  struct Case {
    unsigned inW, outW;
  };
  for (const Case c : {Case{720, 1440}, Case{720, 500}}) {
    Render r(c.inW, 2, kFxPixelFormatARGB, 2, 99, c.outW);
    BaseFCRender fc(r.output.get(), &r.info, &r.host, nullptr, r.input.get());
    fc.copyWholeInput = true;
    ASSERT_TRUE(fc.conditionsValid());
    fc.setOutputSize(static_cast<float>(c.outW), 2.0f);
    fc.copyInputToOutput();
    const uint8_t* out = fc.getOutputImagePtrPluginFormat();
    const uint8_t* in = static_cast<const uint8_t*>(r.input->dataPtr());
    for (unsigned y = 0; y < 2; ++y)
      for (unsigned x = 0; x < c.outW; ++x) {
        const unsigned sx = static_cast<unsigned>(static_cast<float>(x) * (static_cast<float>(c.inW) / c.outW));
        if (c.outW == 2 * c.inW) {
          ASSERT_EQ(sx, x / 2);
        }
        ASSERT_EQ(std::memcmp(out + y * c.outW * 4 + 4 * x, in + y * r.input->rowBytes() + 4 * sx, 4), 0) << x;
      }
  }
}

// An extent reaching past the input (taller and wider than what is left of
// the frame from its origin) reads the input's last row and column there,
// and nothing outside the input.
TEST(BaseFCRender, AlphaOfAnExtentPastTheInputRepeatsItsLastRowAndColumn) {
  // Only the alpha sample moves: the first of ARGB, the last of RGBA (whose
  // output is the framework's own buffer).
  for (const unsigned format : {kFxPixelFormatARGB, kFxPixelFormatRGBA}) {
    SCOPED_TRACE(format);
    const int alpha = format == kFxPixelFormatRGBA ? 3 : 0;
    Render r(6, 4, format);
    BaseFCRender fc(r.output.get(), &r.info, &r.host, nullptr, r.input.get());
    fc.prefillOutput = false;
    ASSERT_TRUE(fc.conditionsValid());
    fc.extentX = 2;
    fc.extentY = 1;
    fc.extentWidth = 12;  // 4 columns left in the frame
    fc.extentHeight = 8;  // 3 rows left
    fc.transferAlphaValues();
    const uint8_t* out = fc.getOutputImagePtrPluginFormat();
    const uint8_t* in = static_cast<const uint8_t*>(r.input->dataPtr());
    for (unsigned y = 0; y < 4; ++y)
      for (unsigned x = 0; x < 6; ++x) {
        const unsigned sy = std::min(1 + static_cast<unsigned>(static_cast<float>(y) * (8.0f / 4.0f)), 3u);
        const unsigned sx = std::min(2 + static_cast<unsigned>(static_cast<float>(x) * (12.0f / 6.0f)), 5u);
        for (int c = 0; c < 4; ++c)
          EXPECT_EQ(out[y * 24 + 4 * x + c], c == alpha ? in[sy * r.input->rowBytes() + 4 * sx + c] : 0)
              << x << "," << y << " sample " << c;
      }
  }
}

TEST(BaseFCRender, TransferIntoALowerFieldTakesTheOddRows) {
  const int w = 4, h = 480;
  std::vector<uint8_t> frame(static_cast<size_t>(w) * 4 * h);
  for (int y = 0; y < h; ++y) std::memset(frame.data() + y * w * 4, y % 251, w * 4);
  FxRef<FxBitmap> lower = FxRef<FxBitmap>::adopt(makeBitmap(w, 240, 8, kFxPixelFormatARGB, 0, 1, kFxFieldLower));
  BaseFCRender::transferDataToFXBitmap(frame.data(), w * 4, w, h, lower.get());
  for (unsigned y = 0; y < 240; ++y)
    ASSERT_EQ(static_cast<uint8_t*>(lower->dataPtrForPositionX_Y(3, y))[3], (2 * y + 1) % 251) << y;
}

// A frame of another size than the bitmap is centred: what overhangs is cut
// evenly on both sides, what falls short leaves a margin on both sides; into
// a field the frame's rows alternate and the vertical offsets stay even.
TEST(BaseFCRender, TransferCentresAFrameOfAnotherSize) {
  struct Case {
    int w, h;  // the frame
    unsigned bw, bh, field, depth;
  };
  const Case cases[] = {
      {10, 6, 6, 4, kFxFieldNone, 8},  {10, 6, 6, 4, kFxFieldNone, 16}, {4, 3, 8, 7, kFxFieldNone, 8},
      {10, 20, 6, 4, kFxFieldUpper, 8}, {10, 20, 6, 4, kFxFieldLower, 8}, {4, 6, 8, 9, kFxFieldUpper, 8},
      {4, 6, 8, 9, kFxFieldLower, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " into " << c.bw << "x" << c.bh << " field " << c.field
                                    << " depth " << c.depth);
    const size_t sampleBytes = c.depth / 8;
    const int rowBytes = c.w * 4 * static_cast<int>(sampleBytes) + 8;  // rows padded
    std::vector<uint8_t> frame(static_cast<size_t>(rowBytes) * c.h, 0);
    const auto value = [](int x, int y, int ch) { return (y * 13 + x * 4 + ch) % 200; };
    for (int y = 0; y < c.h; ++y)
      for (int i = 0; i < 4 * c.w; ++i) {
        uint8_t* s = frame.data() + static_cast<size_t>(y) * rowBytes + i * sampleBytes;
        s[0] = static_cast<uint8_t>(value(i / 4, y, i % 4));
      }
    FxRef<FxBitmap> b = FxRef<FxBitmap>::adopt(makeBitmap(c.bw, c.bh, c.depth, kFxPixelFormatARGB, 0,
                                                          c.field != kFxFieldNone ? 1 : 0, c.field));
    for (unsigned y = 0; y < c.bh; ++y) std::memset(b->dataPtrForPositionX_Y(0, y), 0xEE, 4 * c.bw * sampleBytes);
    BaseFCRender::transferDataToFXBitmap(frame.data(), rowBytes, c.w, c.h, b.get());
    // The frame's rows the bitmap's rows come from: every other one of a
    // field, from the second for the lower field.
    const bool isField = c.field != kFxFieldNone;
    const int rows = isField ? c.h / 2 : c.h;
    const int bw = static_cast<int>(c.bw), bh = static_cast<int>(c.bh);
    const int srcX = c.w > bw ? (c.w - bw) / 2 : 0, dstX = c.w > bw ? 0 : (bw - c.w) / 2;
    const int even = isField ? 2 : 1;  // field offsets are rounded down to even
    const int srcY = rows > bh ? (rows - bh) / (2 * even) * even : 0;
    const int dstY = rows > bh ? 0 : (bh - rows) / (2 * even) * even;
    for (int y = 0; y < bh; ++y)
      for (int i = 0; i < 4 * bw; ++i) {
        const int x = i / 4, fy = srcY + y - dstY, fx = srcX + x - dstX;
        const bool inside = y >= dstY && fy < rows && x >= dstX && fx < c.w;
        const int frameRow = isField ? 2 * fy + (c.field == kFxFieldLower ? 1 : 0) : fy;
        const uint8_t* s = static_cast<const uint8_t*>(b->dataPtrForPositionX_Y(0, static_cast<unsigned>(y))) +
                           i * sampleBytes;
        ASSERT_EQ(s[0], inside ? value(fx, frameRow, i % 4) : 0xEE)
            << "pixel " << x << "," << y << " channel " << i % 4;
        if (sampleBytes == 2) {
          ASSERT_EQ(s[1], inside ? 0 : 0xEE) << "pixel " << x << "," << y;
        }
      }
  }
}

TEST(BaseFCRender, TransferCentresAndConvertsToFloat) {
  // A 2 x 2 16-bit frame into a 4 x 2 float bitmap: the columns 1 and 2.
  const uint16_t frame[16] = {32767, 0, 16383, 32767, 32767, 32767, 32767, 32767,
                              32767, 1, 2, 3, 32767, 4, 5, 6};
  FxRef<FxBitmap> f = FxRef<FxBitmap>::adopt(makeBitmap(4, 2, 32, kFxPixelFormatARGB));
  BaseFCRender::transferDataToFXBitmap(reinterpret_cast<unsigned char*>(const_cast<uint16_t*>(frame)), 16, 2, 2,
                                       f.get());
  const float* row0 = static_cast<const float*>(f->dataPtrForPositionX_Y(0, 0));
  EXPECT_EQ(row0[0], 0.0f);
  EXPECT_EQ(row0[4], 1.0f);
  EXPECT_FLOAT_EQ(row0[6], 16383.0f / 32767.0f);
  EXPECT_EQ(row0[12], 0.0f);
}

TEST(BaseFCRender, ProgressWithoutTotalNeitherReportsNorCancels) {
  Render r(2, 2, kFxPixelFormatARGB);
  BaseFCRender fc(r.output.get(), &r.info, &r.host, nullptr, r.input.get());
  ASSERT_TRUE(fc.conditionsValid());
  EXPECT_FALSE(fc.progress(3, 0));
  EXPECT_TRUE(r.host.progressReports.empty());
  EXPECT_FALSE(fc.progress(1, 4));
  ASSERT_EQ(r.host.progressReports.size(), 1u);
  EXPECT_EQ(r.host.progressReports[0], 0.25);
  r.host.cancel = true;
  EXPECT_TRUE(fc.progress(3, 0));
  EXPECT_EQ(r.host.progressReports.size(), 1u);
}

TEST(BaseFCRender, MissingFunctionsAndParameters) {
  fxtest::LogCapture log;
  Render r(2, 2, kFxPixelFormatARGB);
  r.host.values[3] = 1.75;
  BaseFCRender fc(r.output.get(), &r.info, &r.host, nullptr, r.input.get());
  ASSERT_TRUE(fc.conditionsValid());
  EXPECT_EQ(fc.getFloatValue(3), 1.75f);
  EXPECT_EQ(fc.getIntValue(3), 1);
  EXPECT_EQ(fc.getDLLFunctionPtr("kxRez2XProc"), nullptr);
  EXPECT_EQ(*fc.errorMessage(), "Could not load DLL function 'kxRez2XProc'");
  // A name holding a conversion is inserted, never formatted.
  EXPECT_EQ(fc.getDLLFunctionPtr("%s%n"), nullptr);
  EXPECT_EQ(*fc.errorMessage(), "Could not load DLL function '%s%n'");
  EXPECT_TRUE(log.has("Error message - Could not load DLL function '%s%n'"));
}

TEST(FCImageDataStore, ServesOnlyTheSecondFieldOfAWholeFrame) {
  const struct {
    double made, asked;
    bool serves;
  } cases[] = {{7.0, 7.5, true},  {7.0, 7.0, false}, {7.0, 8.0, false}, {7.0, 7.50011, false},
               {7.5, 8.0, false}, {7.5, 7.5, false}, {7.5, 7.0, false}, {7.5, 8.5, false}};
  for (const auto& c : cases) {
    FCImageDataStore* s = FCImageDataStore::initWithData_imageBase_width_height_rowBytes_frame(
        static_cast<char*>(std::malloc(16)), nullptr, 2, 2, 8, c.made);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->isInterLaceOfImage(c.asked), c.serves) << c.made << " " << c.asked;
    if (s->releaseIfInvalidForFrame(c.asked) != nullptr) s->release();
  }
}

// A bitmap's kind: the depth and channel order that decide how its bytes are
// read.
struct Kind {
  unsigned depth, format;
  bool operator==(const Kind&) const = default;
};
const Kind kKinds[] = {{8, kFxPixelFormatARGB},  {8, kFxPixelFormatRGBA},  {16, kFxPixelFormatARGB},
                       {16, kFxPixelFormatRGBA}, {32, kFxPixelFormatARGB}, {32, kFxPixelFormatRGBA}};

std::ostream& operator<<(std::ostream& o, const Kind& k) {
  return o << k.depth << (k.format == kFxPixelFormatRGBA ? " RGBA" : " ARGB");
}

// Samples that differ across the frame and between the channels, in the
// bitmap's own sample type (16-bit samples up to 32767, floats below 1).
void fillSamples(FxBitmap& b) {
  for (unsigned y = 0; y < b.height(); ++y)
    for (unsigned i = 0; i < 4 * b.width(); ++i) {
      const unsigned v = (i * 7 + y * 13 + 1) % 251;
      void* row = b.dataPtrForPositionX_Y(0, y);
      if (b.depth() == 8) static_cast<uint8_t*>(row)[i] = static_cast<uint8_t>(v);
      if (b.depth() == 16) static_cast<uint16_t*>(row)[i] = static_cast<uint16_t>(v * 130 + 3);
      if (b.depth() == 32) static_cast<float*>(row)[i] = static_cast<float>(v) / 251.0f;
    }
}

// The bitmap's samples as numbers, row by row.
std::vector<double> samplesOf(const FxBitmap& b) {
  std::vector<double> s;
  for (unsigned y = 0; y < b.height(); ++y)
    for (unsigned i = 0; i < 4 * b.width(); ++i) {
      const void* row = b.dataPtrForPositionX_Y(0, y);
      if (b.depth() == 8) s.push_back(static_cast<const uint8_t*>(row)[i]);
      if (b.depth() == 16) s.push_back(static_cast<const uint16_t*>(row)[i]);
      if (b.depth() == 32) s.push_back(static_cast<const float*>(row)[i]);
    }
  return s;
}

// The input's samples as the framework keeps them: floats as 16-bit samples,
// which a float bitmap gets back divided by 32767.
std::vector<double> keptSamples(const FxBitmap& in, unsigned outDepth) {
  std::vector<double> s = samplesOf(in);
  for (size_t i = 0; i < s.size(); i += 4) {  // a pixel at a time
    float f[4];
    short k[4];
    if (in.depth() == 32) {
      for (int c = 0; c < 4; ++c) f[c] = static_cast<float>(s[i + c]);
      BitmapFloat32ToInt16(f, 0, k, 0, 1, 1);
      for (int c = 0; c < 4; ++c) s[i + c] = k[c];
    }
    if (outDepth == 32) {
      for (int c = 0; c < 4; ++c) k[c] = static_cast<short>(s[i + c]);
      BitmapInt16ToFloat32(reinterpret_cast<const unsigned short*>(k), 0, f, 0, 1, 1);
      for (int c = 0; c < 4; ++c) s[i + c] = f[c];
    }
  }
  return s;
}

// A frame kept after a render lands only in a bitmap of the kind its bytes
// hold: the input's sample size and channel order, which is the output's
// when the host hands both of one kind (a float output is written from the
// 16-bit samples the framework keeps); a bitmap of any other kind is left
// alone.
TEST(FCImageDataStore, FitsOnlyTheKindOfBitmapItsBytesAreLaidOutFor) {
  const struct {
    Kind in, out, kept;
  } cases[] = {
      {{8, kFxPixelFormatRGBA}, {8, kFxPixelFormatRGBA}, {8, kFxPixelFormatRGBA}},
      {{16, kFxPixelFormatRGBA}, {16, kFxPixelFormatRGBA}, {16, kFxPixelFormatRGBA}},
      {{32, kFxPixelFormatARGB}, {32, kFxPixelFormatARGB}, {32, kFxPixelFormatARGB}},
      {{32, kFxPixelFormatRGBA}, {32, kFxPixelFormatRGBA}, {32, kFxPixelFormatRGBA}},
      // The host handed an input of another kind than the output.
      {{8, kFxPixelFormatARGB}, {16, kFxPixelFormatARGB}, {8, kFxPixelFormatARGB}},
      {{16, kFxPixelFormatARGB}, {8, kFxPixelFormatARGB}, {16, kFxPixelFormatARGB}},
      {{8, kFxPixelFormatRGBA}, {8, kFxPixelFormatARGB}, {8, kFxPixelFormatRGBA}},
      {{16, kFxPixelFormatARGB}, {32, kFxPixelFormatARGB}, {32, kFxPixelFormatARGB}},
      {{32, kFxPixelFormatARGB}, {16, kFxPixelFormatARGB}, {16, kFxPixelFormatARGB}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "input " << c.in << ", output " << c.out);
    FakeHost host;
    FxRef<FxBitmap> input = FxRef<FxBitmap>::adopt(makeBitmap(6, 4, c.in.depth, c.in.format));
    FxRef<FxBitmap> output = FxRef<FxBitmap>::adopt(makeBitmap(6, 4, c.out.depth, c.out.format));
    fillSamples(*input);
    host.setBitmap(3, input.get());
    FxRenderInfo info;
    info.time = 3;
    info.depth = c.in.depth == 32 ? kFxRenderDepthFloat : c.in.depth == 16 ? 2 : 1;
    BaseFCRender fc(output.get(), &info, &host, nullptr, input.get());
    fc.copyWholeInput = true;
    ASSERT_TRUE(fc.conditionsValid());
    ASSERT_TRUE(fc.useOutDataPtr());
    FCImageDataStore* store = fc.createDataStore();
    ASSERT_NE(store, nullptr);
    for (const Kind& k : kKinds) {
      SCOPED_TRACE(testing::Message() << "bitmap " << k);
      FxRef<FxBitmap> b = FxRef<FxBitmap>::adopt(makeBitmap(6, 4, k.depth, k.format));
      std::memset(b->dataPtr(), 0xEE, b->rowBytes() * 4);
      const std::vector<double> before = samplesOf(*b);
      EXPECT_EQ(store->fitsBitmap(b.get()), k == c.kept);
      store->transferToImage(b.get());
      EXPECT_EQ(samplesOf(*b), k == c.kept ? keptSamples(*input, k.depth) : before);
    }
    store->release();
  }
}

// The bytes a store holds are never read as another kind: a bitmap of
// another depth or channel order receives nothing, and nothing past the
// stored frame is touched (the page after it faults). A store made without
// a kind serves no bitmap.
TEST(FCImageDataStore, ABitmapOfAnotherKindReadsNothing) {
  const int w = 5, h = 6, rowBytes = w * 4;
  vptest::GuardPage frame(static_cast<size_t>(rowBytes) * h);
  ASSERT_NE(frame.data(), nullptr);
  for (size_t i = 0; i < frame.size(); ++i) frame.data()[i] = static_cast<uint8_t>(i * 11 + 5);
  // The stores free only their one-byte buffers: the frame they read lies
  // elsewhere, right before the guard page.
  char* base = reinterpret_cast<char*>(frame.data());
  FCImageDataStore* store = FCImageDataStore::initWithData_imageBase_width_height_rowBytes_frame_depth_pixelFormat(
      static_cast<char*>(std::malloc(1)), base, w, h, rowBytes, 4.0, 8, kFxPixelFormatARGB);
  FCImageDataStore* unknown = FCImageDataStore::initWithData_imageBase_width_height_rowBytes_frame(
      static_cast<char*>(std::malloc(1)), base, w, h, rowBytes, 4.0);
  ASSERT_NE(store, nullptr);
  ASSERT_NE(unknown, nullptr);
  EXPECT_TRUE(unknown->isInterLaceOfImage(4.5));
  for (const Kind& k : kKinds)
    for (const unsigned field : {kFxFieldNone, kFxFieldLower}) {
      SCOPED_TRACE(testing::Message() << k << " field " << field);
      const unsigned rows = field == kFxFieldNone ? h : h / 2;
      FxRef<FxBitmap> b =
          FxRef<FxBitmap>::adopt(makeBitmap(w, rows, k.depth, k.format, 0, field != kFxFieldNone ? 1 : 0, field));
      std::memset(b->dataPtr(), 0xEE, b->rowBytes() * rows);
      const std::vector<double> before = samplesOf(*b);
      unknown->transferToImage(b.get());
      EXPECT_EQ(samplesOf(*b), before);
      store->transferToImage(b.get());
      if (!(k == Kind{8, kFxPixelFormatARGB})) {
        EXPECT_EQ(samplesOf(*b), before);
        continue;
      }
      for (unsigned y = 0; y < rows; ++y) {
        const unsigned frameRow = field == kFxFieldLower ? 2 * y + 1 : y;
        EXPECT_EQ(std::memcmp(b->dataPtrForPositionX_Y(0, y), frame.data() + frameRow * rowBytes, rowBytes), 0) << y;
      }
    }
  store->release();
  unknown->release();
}

}  // namespace
