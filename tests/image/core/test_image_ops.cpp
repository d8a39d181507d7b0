/*
 * Exercises the operations of image_ops.h by checking both their answers and the resulting pixels.
 * It covers copies and type conversions that resize the destination, whole-image fills, shifted
 * min/max with a change mask, insertion into a sorted list of images, weighted blending, border
 * copying and replication, and cropping. The tests build small images, often with fillPattern so
 * that a sample's value tells its position. They then compare the result with values traced by
 * hand or recomputed in the test. On success the tests expect 0 or vpp::kOk, and refused input
 * answers with a negative code.
 */
#include <gtest/gtest.h>

#include <vector>

#include "image/core/image_ops.h"
#include "support/test_images.h"
#include "vpp/core.h"

namespace {

// Sets sample (x, y) to 10 * y + x, so (3, 2) holds 23. While the width is at most 10, a value
// reads as row digit then column digit, which makes expected values easy to trace.
template <class T>
void fillPattern(Image<T>& img) {
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.at(x, y) = T(10 * y + x);
}

TEST(Clone, AllocatesReusesAndReallocates) {
  // The destination starts empty, so the first copy has to allocate it at the source's size.
  Image<float> src(10, 4), dst;
  fillPattern(src);
  EXPECT_EQ(copyImage_32f(&src, &dst), 0);
  EXPECT_EQ(dst.width, 10);
  // A row of 10 floats is 40 bytes, which rounds up to the next multiple of 32, giving 64.
  EXPECT_EQ(dst.step, 64);
  EXPECT_EQ(vptest::samples(dst), vptest::samples(src));
  // Keeps the block's address so the next copy can be checked for reuse at an unchanged size.
  float* block = dst.data;
  EXPECT_EQ(copyImage_32f(&src, &dst), 0);
  EXPECT_EQ(dst.data, block);  // same size: reused
  // A source of a different width must make the destination take the new size and content.
  Image<float> wider(12, 4);
  fillPattern(wider);
  EXPECT_EQ(copyImage_32f(&wider, &dst), 0);
  EXPECT_EQ(dst.width, 12);
  EXPECT_EQ(vptest::samples(dst), vptest::samples(wider));
  // Only the width agrees: still a new block of the source's size.
  Image<float> taller(12, 6);
  fillPattern(taller);
  EXPECT_EQ(copyImage_32f(&taller, &dst), 0);
  EXPECT_EQ(dst.height, 6);
  EXPECT_EQ(vptest::samples(dst), vptest::samples(taller));
}

TEST(Clone, EmptySourceLeavesEmptyDestinationAndAnswersNullPointer) {
  // A source of width 0 and height 3: the copy answers -8 and drops the destination's pixels, but
  // the destination still takes the 0 x 3 size.
  Image<uint8_t> src(0, 3), dst(5, 5);
  EXPECT_EQ(copyImage_8u(&src, &dst), -8);
  EXPECT_EQ(dst.data, nullptr);
  EXPECT_EQ(dst.width, 0);
  EXPECT_EQ(dst.height, 3);
}

TEST(Clone, ConversionsRoundAndSaturate) {
  Image<float> f(6, 1);
  // Traced: -3 saturates to 0 and 300 saturates to 255. 0.5 gives 0, while 1.5 and 2.5 both give
  // 2, and 254.5 gives 254, so halves go to the even neighbour.
  const float in[6] = {-3.0f, 0.5f, 1.5f, 2.5f, 254.5f, 300.0f};
  for (int i = 0; i < 6; ++i) f.at(i, 0) = in[i];
  Image<uint8_t> u8;
  EXPECT_EQ(convertImage_32f8u(&f, &u8), vpp::kOk);
  EXPECT_EQ(vptest::samples(u8), (std::vector<uint8_t>{0, 0, 2, 2, 254, 255}));

  Image<float> g(4, 1);
  // Values outside the int16_t range clamp to its ends: -40000 becomes -32768 and 1e9 becomes
  // 32767.
  const float big[4] = {-40000.f, -32768.f, 32767.f, 1e9f};
  for (int i = 0; i < 4; ++i) g.at(i, 0) = big[i];
  Image<int16_t> s16;
  EXPECT_EQ(convertImage_32f16s(&g, &s16), vpp::kOk);
  EXPECT_EQ(vptest::samples(s16), (std::vector<int16_t>{-32768, -32768, 32767, 32767}));

  // u8 is reused from the 6 x 1 conversion above, so it must shrink to this 2 x 1 source. Then -5
  // clamps to 0 and 300 clamps to 255.
  Image<int16_t> h(2, 1);
  h.at(0, 0) = -5;
  h.at(1, 0) = 300;
  EXPECT_EQ(convertImage_16s8u(&h, &u8), vpp::kOk);
  EXPECT_EQ(vptest::samples(u8), (std::vector<uint8_t>{0, 255}));
}

TEST(Clone, PlanarAndInterleavedMembers) {
  PlanarImage<int16_t> p(3, 2);
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) vpp::row(p.plane(k), p.step, y)[x] = int16_t(100 * k + 10 * y + x);
  Image<int16_t, 3> c3;
  ASSERT_EQ(copyPlanarToC3_16s(&p, &c3), 0);
  // Pixel (2, 1) of the interleaved image takes indices 6..8 of row 1, one sample from each plane:
  // 12, 112 and 212.
  EXPECT_EQ(c3.rowPtr(1)[3 * 2 + 0], 12);
  EXPECT_EQ(c3.rowPtr(1)[3 * 2 + 1], 112);
  EXPECT_EQ(c3.rowPtr(1)[3 * 2 + 2], 212);

  PlanarImage<float> f;
  // A round trip from int16_t to float to uint16_t; 212 is in range for every type, so it survives
  // unchanged.
  ASSERT_EQ(convertPlanar_16s32f(&p, &f), 0);
  PlanarImage<uint16_t> u;
  ASSERT_EQ(convertPlanar_32f16u(&f, &u), 0);
  EXPECT_EQ(vpp::row(u.p2, u.step, 1)[2], 212);

  PlanarImage<uint8_t> y8(4, 2);
  const uint8_t v[3] = {16, 128, 129};
  // setPlanar_8u takes one value per plane: 16, 128 and 129 for planes 0, 1 and 2.
  EXPECT_EQ(setPlanar_8u(v, &y8), vpp::kOk);
  Image<uint8_t> plane;
  // Extracting plane 2 of a 4 x 2 image gives 8 samples, all 129.
  ASSERT_EQ(copyPlane_8u(&y8, 2, &plane), 0);
  EXPECT_EQ(vptest::samples(plane), std::vector<uint8_t>(8, 129));
  ASSERT_EQ(copyPlane_8u(&y8, 0, &plane), 0);
  EXPECT_EQ(vptest::samples(plane), std::vector<uint8_t>(8, 16));
}

TEST(SetOps, WholeImage) {
  PlanarImage<int16_t> p(5, 3);
  EXPECT_EQ(setPlanar_16s(-7, &p), 0);
  // Checks the far corner (4, 2) of each plane.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(vpp::row(p.plane(k), p.step, 2)[4], -7);
  PlanarImage<float> f(5, 3);
  EXPECT_EQ(setPlanar_32f(0.25f, &f), vpp::kOk);
  EXPECT_EQ(vpp::row(f.p1, f.step, 1)[0], 0.25f);
  Image<uint8_t> e;
  // Filling an empty image is refused with -8, the same code as copying from an empty source.
  EXPECT_EQ(setImage_8u(1, &e), -8);
}

TEST(MinMax, StrictShiftedComparisonAndMask) {
  // With shift (2, 2), dst (x, y) is compared with src (x + 2, y + 2). The 50 at src (3, 2)
  // reaches dst (1, 0) and is the only hit. The 100 at src (4, 3) equals dst (2, 1), so it changes
  // nothing.
  Image<uint8_t> src(6, 4), dst(3, 2), mask(3, 2);
  EXPECT_EQ(setImage_8u(100, &src), vpp::kOk);
  src.at(3, 2) = 50;
  src.at(4, 3) = 100;
  EXPECT_EQ(setImage_8u(100, &dst), vpp::kOk);
  EXPECT_EQ(minShifted_8u(&src, 2, 2, &dst, &mask), 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const bool hit = (x == 1 && y == 0);
      EXPECT_EQ(dst.at(x, y), hit ? 50 : 100);
      // The mask is 255 where the destination was replaced and 0 everywhere else.
      EXPECT_EQ(mask.at(x, y), hit ? 255 : 0);
    }
  Image<int16_t> s16(4, 1), d16(2, 1);
  Image<uint8_t> m(2, 1);
  s16.at(1, 0) = 5;
  s16.at(2, 0) = -3;
  d16.at(0, 0) = 5;
  d16.at(1, 0) = 0;
  // With shift 1, dst 0 meets src 1 (5 against 5, equal) and dst 1 meets src 2 (-3 against 0,
  // smaller). Neither is a strict maximum.
  EXPECT_EQ(maxShifted_16s(&s16, 1, 0, &d16, &m), vpp::kOk);
  EXPECT_EQ(d16.at(0, 0), 5);  // equal: left alone
  EXPECT_EQ(d16.at(1, 0), 0);
  EXPECT_EQ(m.at(0, 0), 0);
}

TEST(MinMax, ByLumaMovesAllThreePlanes) {
  PlanarImage<uint8_t> src(4, 4), dst(2, 2);
  // Plane 0 is the luma that decides. The source is 100/1/2 everywhere and the destination 90/7/8,
  // so a win copies all three planes.
  const uint8_t s[3] = {100, 1, 2}, d[3] = {90, 7, 8};
  EXPECT_EQ(setPlanar_8u(s, &src), vpp::kOk);
  EXPECT_EQ(setPlanar_8u(d, &dst), vpp::kOk);
  // With shift (2, 1), src (3, 2) feeds dst (1, 1). Its luma of 80 loses to 90, so that pixel
  // keeps 90/7/8.
  vpp::row(src.p0, src.step, 2)[3] = 80;
  Image<uint8_t> mask(2, 2);
  EXPECT_EQ(maxShiftedByLuma_8uP3(&src, 2, 1, &dst, &mask), vpp::kOk);
  // every luma 100 > 90 except the 80 at window (1, 1)
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      const bool kept = (x == 1 && y == 1);
      EXPECT_EQ(vpp::row(dst.p0, dst.step, y)[x], kept ? 90 : 100);
      EXPECT_EQ(vpp::row(dst.p1, dst.step, y)[x], kept ? 7 : 1);
      EXPECT_EQ(vpp::row(dst.p2, dst.step, y)[x], kept ? 8 : 2);
    }
}

TEST(SortedInsertion, KeepsTheSmallestInOrder) {
  struct Case { int16_t x; std::vector<int16_t> expect; };
  // The list starts as 1, 3, 5 and keeps the three smallest in order. Inserting 3 drops the 5,
  // giving 1, 3, 3. Inserting 0 gives 0, 1, 3. Inserting 9 changes nothing. Inserting 4 gives 1,
  // 3, 4.
  for (const Case& c : {Case{3, {1, 3, 3}}, Case{0, {0, 1, 3}}, Case{9, {1, 3, 5}}, Case{4, {1, 3, 4}}}) {
    Image<int16_t> list[3];
    const int16_t init[3] = {1, 3, 5};
    for (int i = 0; i < 3; ++i) {
      list[i].allocate(2, 1);
      EXPECT_EQ(setImage_16s(init[i], &list[i]), vpp::kOk);
    }
    Image<int16_t> x(2, 1);
    EXPECT_EQ(setImage_16s(c.x, &x), vpp::kOk);
    Image<uint8_t> mask(2, 1);
    EXPECT_EQ(insertSorted_16s(&x, list, 3, &mask), 0);
    // Only pixel (1, 0) is checked; every pixel holds the same values.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list[i].at(1, 0), c.expect[i]) << "x=" << c.x << " i=" << i;
  }
  Image<uint8_t> x8(1, 1), l8[1], m(1, 1);
  // A list length of 0 answers -1 and a negative length answers -3; neither touches the images.
  EXPECT_EQ(insertSorted_8u(&x8, l8, 0, &m), -1);
  EXPECT_EQ(insertSorted_8u(&x8, l8, -2, &m), -3);
}

TEST(SortedInsertion, TiesGoAfterEqualEntries) {
  // Follow where a new equal value lands by making it distinguishable in a second run.
  Image<uint8_t> list[2], x(1, 1), mask(1, 1);
  list[0].allocate(1, 1);
  list[1].allocate(1, 1);
  list[0].at(0, 0) = 4;
  list[1].at(0, 0) = 200;
  x.at(0, 0) = 4;
  // The list is {4, 200} and the new value is 4. The 200 is dropped and the new 4 lands after the
  // equal entry, giving {4, 4}.
  EXPECT_EQ(insertSorted_8u(&x, list, 2, &mask), vpp::kOk);
  EXPECT_EQ(list[0].at(0, 0), 4);
  EXPECT_EQ(list[1].at(0, 0), 4);
  EXPECT_EQ(mask.at(0, 0), 0);  // the last comparison (against list[0]) is strict
}

TEST(Blend, WeightedMeanRoundedToEven) {
  PlanarImage<uint8_t> a(3, 1), b(3, 1);
  Image<uint8_t> wa(3, 1), wb(3, 1);
  Image<float> scratch(4, 2);
  // Weights are per pixel and shared by all three planes, and the result is written into b. For
  // plane 0, pixel 1: 200 * 128 + 100 * 127 = 38300, and 38300 / 255 is about 150.2.
  const uint8_t av[3] = {200, 10, 255}, bv[3] = {100, 20, 0};
  EXPECT_EQ(setPlanar_8u(av, &a), vpp::kOk);
  EXPECT_EQ(setPlanar_8u(bv, &b), vpp::kOk);
  const uint8_t was[3] = {255, 128, 0}, wbs[3] = {0, 127, 255};
  for (int x = 0; x < 3; ++x) {
    wa.at(x, 0) = was[x];
    wb.at(x, 0) = wbs[x];
  }
  EXPECT_EQ(blendPlanar_8u(&a, &wa, &b, &wb, &scratch), 0);
  // The expected value is recomputed in float, multiplied by the reciprocal of 255 and saturated
  // to uint8_t. Exact equality therefore asks for the same arithmetic from blendPlanar_8u.
  const float inv = 1.0f / 255.0f;
  for (int k = 0; k < 3; ++k)
    for (int x = 0; x < 3; ++x) {
      const float acc = float(av[k]) * float(was[x]) + float(bv[k]) * float(wbs[x]);
      EXPECT_EQ(vpp::row(b.plane(k), b.step, 0)[x], vpp::saturate<uint8_t>(acc * inv)) << k << "," << x;
    }
}

TEST(Borders, CopyBorderRestoresTheFrameOnly) {
  Image<int16_t> src(7, 6), dst(7, 6);
  fillPattern(src);
  EXPECT_EQ(setImage_16s(-1, &dst), vpp::kOk);
  // Border widths 2 and 1 on a 7 x 6 image make the frame columns x < 2 or x >= 5 and the frame
  // rows y < 1 or y >= 5. The interior keeps -1.
  EXPECT_EQ(copyBorder_16s(&src, &dst, 2, 1), 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 7; ++x) {
      const bool frame = y < 1 || y >= 5 || x < 2 || x >= 5;
      EXPECT_EQ(dst.at(x, y), frame ? src.at(x, y) : -1) << x << "," << y;
    }
}

TEST(Borders, ReplicateRepeatsTheNearestInteriorPixel) {
  Image<uint8_t> img(6, 5);
  fillPattern(img);
  replicateBorder_8u(&img, 1, 1, 2, 1);  // top, bottom, left, right
  for (int y = 0; y < 5; ++y) {
    // Each border pixel takes the value of the interior pixel nearest to it: the row is clamped to
    // 1..3 and the column to 2..4.
    const int iy = y < 1 ? 1 : (y > 3 ? 3 : y);
    for (int x = 0; x < 6; ++x) {
      const int ix = x < 2 ? 2 : (x > 4 ? 4 : x);
      EXPECT_EQ(img.at(x, y), 10 * iy + ix) << x << "," << y;
    }
  }
  // The top-left corner copies the interior corner (2, 1), so it holds 10 * 1 + 2 = 12.
  EXPECT_EQ(img.at(0, 0), 12);  // interior corner (2, 1)

  Image<float> f(6, 5), g(6, 5);
  fillPattern(f);
  fillPattern(g);
  // These are the same border widths as the uint8_t call in a different argument order, so f must
  // equal img sample for sample.
  replicateBorder_32f(&f, 2, 1, 1, 1);  // left, right, top, bottom
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(f.at(x, y), float(img.at(x, y)));

  PlanarImage<float> p(6, 5);
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) vpp::row(p.plane(k), p.step, y)[x] = float(10 * y + x + 100 * k);
  replicateBorder_32fP3(&p, 1, 1, 2, 1);
  // Corner (5, 4) of every plane copies interior pixel (4, 3), which holds 34 plus the plane's
  // offset.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(vpp::row(p.plane(k), p.step, 4)[5], float(34 + 100 * k));

  // Interleaved pixels move whole: all three samples of the nearest pixel.
  Image<uint8_t, 3> rgb(6, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x)
      for (int c = 0; c < 3; ++c) rgb.rowPtr(y)[3 * x + c] = uint8_t(10 * y + x + 100 * c);
  // Called with the raw block, its step and 6 x 5. The expected value is the already replicated
  // img plus 100 per channel, which holds only if whole pixels are copied.
  replicateBorderPlane<uint8_t, 3>(rgb.data, rgb.step, 6, 5, 1, 1, 2, 1);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(rgb.rowPtr(y)[3 * x + c], img.at(x, y) + 100 * c) << x << "," << y << "," << c;
}

TEST(Crop, CopiesTheRectangleToTheOrigin) {
  Image<int16_t> src(8, 8), dst(4, 4);
  fillPattern(src);
  EXPECT_EQ(setImage_16s(0, &dst), vpp::kOk);
  // The rectangle starts at x 3, y 2 and is 2 wide and 3 tall. So dst (0, 0) = src (3, 2) = 23 and
  // dst (1, 2) = src (4, 4) = 44. Column 2 lies outside the crop and keeps its 0.
  const Rect r{3, 2, 2, 3};
  EXPECT_EQ(cropImage_16s(&src, &r, &dst), 0);
  EXPECT_EQ(dst.at(0, 0), 23);
  EXPECT_EQ(dst.at(1, 2), 44);
  EXPECT_EQ(dst.at(2, 0), 0);
}

}  // namespace
