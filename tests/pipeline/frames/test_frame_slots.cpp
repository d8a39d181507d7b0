// Frame slots: frames and fields cut out of a plane, packed RGB stored as
// YUV planes per slot, and the refusals that leave everything untouched.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "pipeline/frames/frame_slots.h"
#include "support/colour_reference.h"

namespace {

// Row y of the source holds the value y (mod 256) in every column.
Image<uint8_t> rowNumbered(int w, int h) {
  // Each sample holds y + x % 3, truncated to 8 bits; for example (4, 10) holds 11. Every row
  // therefore differs from the rows next to it, so a misplaced row shows.
  Image<uint8_t> img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.at(x, y) = uint8_t(y + (x % 3));
  return img;
}

// dst must be exactly w x rows, and its row i must equal source row first + stride * i over the
// first w columns.
bool holdsRows(const Image<uint8_t>& dst, const Image<uint8_t>& src, int first, int stride, int rows, int w) {
  if (dst.width != w || dst.height != rows) return false;
  for (int i = 0; i < rows; ++i)
    for (int x = 0; x < w; ++x)
      if (dst.at(x, i) != src.at(x, first + stride * i)) return false;
  return true;
}

TEST(FrameSlots, FramesAndFields) {
  struct Row { int w, h, mode, field, first, stride, rows; };
  // Mode 0 takes the whole frame. In mode 1, field 0 is the even rows and field 1 the odd rows;
  // mode 2 swaps them. With 5 rows a field has 5 / 2 = 2 rows, so row 4 is dropped even for field
  // 0.
  for (const Row& r : std::vector<Row>{{720, 576, 0, 0, 0, 1, 576},
                                       {720, 576, 1, 0, 0, 2, 288},
                                       {720, 576, 1, 1, 1, 2, 288},
                                       {720, 576, 2, 0, 1, 2, 288},
                                       {720, 576, 2, 1, 0, 2, 288},
                                       {9, 5, 1, 0, 0, 2, 2},
                                       {9, 5, 1, 1, 1, 2, 2}}) {
    const FrameSlots store(r.w, r.h, 2, r.mode);
    // Both halves are truncated whatever the mode: a width of 9 gives 4.
    EXPECT_EQ(store.halfWidth, r.w / 2);
    EXPECT_EQ(store.halfHeight, r.h / 2);
    // A src larger than the frame: only the frame's rectangle is read.
    const Image<uint8_t> src = rowNumbered(r.w + 3, r.h + 1);
    // dst of another size, and of the frame's width but more rows: made the
    // size of the frame or field either way.
    for (const auto& [dw, dh] : {std::pair{4, 4}, std::pair{r.w, r.h + 2}}) {
      Image<uint8_t> dst(dw, dh);
      // 1 means the field was extracted; the dst is reshaped to the field's size in both cases.
      ASSERT_EQ(store.extractField(&src, r.field, &dst), 1) << r.mode << "/" << r.field;
      EXPECT_TRUE(holdsRows(dst, src, r.first, r.stride, r.rows, r.w)) << r.mode << "/" << r.field << " dst " << dw
                                                                       << "x" << dh;
    }
  }
}

TEST(FrameSlots, RefusalsLeaveDstUntouched) {
  const Image<uint8_t> src = rowNumbered(16, 8);
  const Image<uint8_t> small = rowNumbered(15, 8), shortSrc = rowNumbered(16, 7);
  struct Row { const char* what; int mode, field; const Image<uint8_t>* src; int w, h, slots; };
  // Each case must return 0: an out-of-range field or mode, a source smaller than the frame or
  // null, a field of one-row height, or a negative count, width or height.
  for (const Row& r : std::vector<Row>{{"field 2", 1, 2, &src, 16, 8, 2},
                                       {"field -1", 2, -1, &src, 16, 8, 2},
                                       {"mode 3", 3, 0, &src, 16, 8, 2},
                                       {"src too narrow", 0, 0, &small, 16, 8, 2},
                                       {"src too short", 1, 1, &shortSrc, 16, 8, 2},
                                       {"NULL src", 0, 0, nullptr, 16, 8, 2},
                                       {"one-row field", 1, 0, &src, 16, 1, 2},
                                       {"negative slots", 0, 0, &src, 16, 8, -1},
                                       {"negative width", 0, 0, &src, -16, 8, 2},
                                       {"negative height", 0, 0, &src, 16, -8, 2}}) {
    const FrameSlots store(r.w, r.h, r.slots, r.mode);
    Image<uint8_t> dst(3, 3);
    dst.at(1, 1) = 77;
    // Comparing the buffer pointer catches a reallocation even when the size comes back unchanged.
    uint8_t* const before = dst.data;
    EXPECT_EQ(store.extractField(r.src, r.field, &dst), 0) << r.what;
    EXPECT_EQ(dst.data, before) << r.what;
    EXPECT_EQ(dst.width, 3) << r.what;
    EXPECT_EQ(dst.at(1, 1), 77) << r.what;
  }
}

Image<uint8_t, 3> seededRgb(int w, int h, int seed) {
  Image<uint8_t, 3> img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 3 * w; ++x) img.rowPtr(y)[x] = uint8_t((x * 31 + y * 17 + seed * 101) % 256);
  return img;
}

TEST(FrameSlots, StoreRGBConvertsIntoTheSlotAndReusesItsPlanes) {
  FrameSlots store(20, 6, 3, 0);
  // A slot has no planes until storeRGB fills it.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(store.plane(k, 0), nullptr);
  const Image<uint8_t, 3> a = seededRgb(20, 6, 1), b = seededRgb(20, 6, 2);
  ASSERT_EQ(store.storeRGB(1, &a), 1);
  const Image<uint8_t>* y = store.plane(1, 0);
  ASSERT_NE(y, nullptr);
  const uint8_t* block = y->data;
  ASSERT_EQ(store.storeRGB(1, &b), 1);
  // Storing again into the same slot writes over the planes already allocated, keeping the same
  // buffer.
  EXPECT_EQ(store.plane(1, 0)->data, block);  // allocated once, overwritten
  for (int yy = 0; yy < 6; ++yy)
    for (int x = 0; x < 20; ++x) {
      const uint8_t* p = b.rowPtr(yy) + 3 * x;
      // Every sample must match the reference conversion exactly, with no tolerance.
      const vptest::Px want = vptest::refYuv8(p[0], p[1], p[2]);
      const vptest::Px got{store.plane(1, 0)->at(x, yy), store.plane(1, 1)->at(x, yy), store.plane(1, 2)->at(x, yy)};
      ASSERT_EQ(got, want) << x << "," << yy;
    }
  EXPECT_EQ(store.plane(0, 0), nullptr);
  EXPECT_EQ(store.plane(2, 2), nullptr);
}

TEST(FrameSlots, StoreRGBRefusals) {
  FrameSlots store(20, 6, 3, 1);
  const Image<uint8_t, 3> narrow = seededRgb(19, 6, 1), ok = seededRgb(20, 6, 1);
  EXPECT_EQ(store.storeRGB(0, &narrow), 0);
  EXPECT_EQ(store.storeRGB(0, nullptr), 0);
  // Slot indices outside 0 to 2 are refused, including one far past the end.
  for (const int k : {-1, 3, 1 << 30}) EXPECT_EQ(store.storeRGB(k, &ok), 0) << k;
  for (int k = 0; k < 3; ++k) EXPECT_EQ(store.plane(k, 0), nullptr);
  FrameSlots empty(20, 6, -2, 0);
  // A negative slot count becomes 0, after which every store is refused.
  EXPECT_EQ(empty.slots, 0);
  EXPECT_EQ(empty.storeRGB(0, &ok), 0);
  FrameSlots noSize(-20, 6, 3, 0);
  // A frame of negative width refuses even a well-formed picture.
  EXPECT_EQ(noSize.storeRGB(0, &ok), 0);
}

}  // namespace
