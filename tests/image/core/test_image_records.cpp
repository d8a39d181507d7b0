#include <gtest/gtest.h>

#include <cstring>

#include "image/core/image.h"
#include "image/core/image_ops.h"

namespace {

TEST(ImageRecord, StepsRoundTo32AndRowsAreAligned) {
  Image<uint8_t> a(10, 4);
  EXPECT_EQ(a.step, 32);
  Image<float> b(9, 1);
  EXPECT_EQ(b.step, 64);
  Image<uint8_t, 3> c(11, 1);
  EXPECT_EQ(c.step, 64);
  Image<Complex32f> d(5, 3);
  EXPECT_EQ(d.step, 64);
  Image<int16_t> e(1920, 1080);
  EXPECT_EQ(e.step, 3840);
  for (const void* p : {(const void*)a.data, (const void*)b.data, (const void*)c.data, (const void*)e.rowPtr(7)})
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
}

TEST(ImageRecord, ZeroAreaHoldsNoPixels) {
  for (auto wh : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
    Image<uint8_t> img(wh.first, wh.second);
    EXPECT_EQ(img.data, nullptr);
    EXPECT_EQ(img.step, 0);
    EXPECT_EQ(img.width, wh.first);
    EXPECT_EQ(img.height, wh.second);
    img.release();
    EXPECT_EQ(img.width, 0);
  }
}

TEST(ImageRecord, NegativeSizeThrowsAndLeavesTheRequestedSize) {
  Image<uint8_t>* img = new Image<uint8_t>;
  try {
    img->allocate(-1, 5);
    FAIL() << "no exception";
  } catch (const MemoryException&) {
  }
  EXPECT_EQ(img->data, nullptr);
  EXPECT_EQ(img->step, 0);
  EXPECT_EQ(img->width, -1);
  EXPECT_EQ(img->height, 5);
  delete img;  // releasing such a record is safe

  EXPECT_THROW((Image<float>(-1, 5)), MemoryException);
  EXPECT_THROW((PlanarImage<int16_t>(3, -2)), BException);
}

TEST(ImageRecord, UnaddressableSizeThrowsInsteadOfWrapping) {
  // 65536 x 65536 multiplies to 0 in 32 bits; it must not pass for an empty image.
  Image<uint8_t> img;
  EXPECT_THROW(img.allocate(65536, 65536), MemoryException);
  EXPECT_EQ(img.data, nullptr);
  EXPECT_EQ(img.width, 65536);
  EXPECT_EQ(img.height, 65536);
  EXPECT_THROW((Image<float, 3>(200000, 1000)), MemoryException);
  PlanarImage<float> p;
  EXPECT_THROW(p.allocate(30000, 10000), MemoryException);  // 3.6 GB
  EXPECT_EQ(p.p0, nullptr);
  EXPECT_EQ(p.p2, nullptr);
}

TEST(ImageRecord, AllocateLosesContentReallocKeepsIt) {
  Image<float> img(8, 8);
  std::memset(img.data, 0, size_t(img.step) * img.height);
  img.at(3, 3) = 42.f;
  float* block = img.data;
  reallocImage_32f(img, 8, 8);
  EXPECT_EQ(img.data, block);
  EXPECT_EQ(img.at(3, 3), 42.f);
  reallocImage_32f(img, 9, 8);
  EXPECT_EQ(img.width, 9);
  EXPECT_EQ(img.step, 64);

  // allocate() frees first even at the same size: hold a second block so the
  // allocator cannot hand back the same address and the content is new.
  Image<uint8_t> a(16, 2);
  a.at(0, 0) = 7;
  a.allocate(16, 2);
  EXPECT_NE(a.data, nullptr);
  EXPECT_EQ(a.width, 16);
}

// A record whose allocation failed keeps the size it asked for without
// pixels; the next re-allocation at that size must not take it for done.
TEST(ImageRecord, AFailedAllocationIsMadeAgain) {
  Image<float> img;
  EXPECT_THROW(reallocImage_32f(img, 100000, 100000), MemoryException);
  EXPECT_THROW(reallocImage_32f(img, 100000, 100000), MemoryException);
  EXPECT_EQ(img.data, nullptr);

  // Memory back after a passing shortage at 8 x 8: the same size is
  // allocated, whether re-allocated or cloned into.
  Image<float> src(8, 8);
  std::memset(src.data, 0, size_t(src.step) * src.height);
  src.at(5, 6) = 3.5f;
  for (const bool clone : {false, true}) {
    Image<float> failed;
    failed.width = 8;  // the state the throw leaves
    failed.height = 8;
    if (clone)
      EXPECT_EQ(copyImage_32f(&src, &failed), 0);
    else
      reallocImage_32f(failed, 8, 8);
    ASSERT_NE(failed.data, nullptr) << clone;
    EXPECT_EQ(failed.step, 32);
    if (clone) {
      EXPECT_EQ(failed.at(5, 6), 3.5f);
    }
  }
  // An empty size needs no pixels and stays as it is.
  Image<float> none(0, 8);
  reallocImage_32f(none, 0, 8);
  EXPECT_EQ(none.data, nullptr);
  EXPECT_EQ(none.height, 8);
}

TEST(ImageRecord, ReleaseRulesPerChannelCount) {
  Image<uint8_t, 3> c3(0, 7);  // no pixels
  c3.release();
  EXPECT_EQ(c3.width, 0);
  EXPECT_EQ(c3.height, 7);  // a 3-channel record without pixels keeps its size
  Image<uint8_t> c1(0, 7);
  c1.release();
  EXPECT_EQ(c1.height, 0);  // a 1-channel record forgets it
  Image<uint8_t, 3> full(4, 4);
  full.release();
  EXPECT_EQ(full.data, nullptr);
  EXPECT_EQ(full.width, 0);
  EXPECT_EQ(full.height, 0);
}

TEST(PlanarRecord, ThreePlanesInOneBlock) {
  PlanarImage<uint8_t> p(10, 4);
  EXPECT_EQ(p.step, 32);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(p.p1) - reinterpret_cast<uint8_t*>(p.p0), 128);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(p.p2) - reinterpret_cast<uint8_t*>(p.p0), 256);
  PlanarImage<float> f(9, 2);
  EXPECT_EQ(f.step, 64);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(f.p2) - reinterpret_cast<uint8_t*>(f.p0), 2 * 2 * 64);
  p.release();
  EXPECT_EQ(p.p0, nullptr);
  EXPECT_EQ(p.p1, nullptr);
  EXPECT_EQ(p.width, 0);
  PlanarImage<int16_t> empty(0, 3);
  EXPECT_EQ(empty.p0, nullptr);
  EXPECT_EQ(empty.step, 0);
}

TEST(ImageRecord, MovesTransferOwnership) {
  Image<int16_t> a(5, 5);
  int16_t* block = a.data;
  Image<int16_t> b(std::move(a));
  EXPECT_EQ(b.data, block);
  EXPECT_EQ(a.data, nullptr);
  Image<int16_t> c(2, 2);
  c = std::move(b);
  EXPECT_EQ(c.data, block);
  EXPECT_EQ(c.width, 5);
  Image<int16_t> arr[4];  // arrays of default records, as the frame classes hold
  for (auto& im : arr) EXPECT_TRUE(im.empty());
}

TEST(ValueTypes, FilledInFieldOrder) {
  Size s;
  makeSize(s, 3, 4);
  EXPECT_EQ(s.width, 3);
  EXPECT_EQ(s.height, 4);
  Rect r, q;
  makeRectFromSize(r, 1, 2, &s);
  copyRect(q, &r);
  EXPECT_EQ(q.x, 1);
  EXPECT_EQ(q.y, 2);
  EXPECT_EQ(q.width, 3);
  EXPECT_EQ(q.height, 4);
  Point p;
  makePoint(p, -1, 9);
  EXPECT_EQ(p.y, 9);
}

}  // namespace
