// Field lines: which frame rows a field holds, for both sample sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "image/frames/field_lines.h"

namespace {

// FieldFns pairs each sample type with its put and get routines, so one typed test body checks
// both the 8-bit and the 16-bit three-channel variants.
template <class T>
struct FieldFns;
template <>
struct FieldFns<uint8_t> {
  static constexpr auto put = &putField_8uC3;
  static constexpr auto get = &getField_8uC3;
};
template <>
struct FieldFns<uint16_t> {
  static constexpr auto put = &putField_16uC3;
  static constexpr auto get = &getField_16uC3;
};

template <class T>
class FieldLines : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(FieldLines, SampleTypes);

// Packed frame rows of width * 3 samples; sample value = 1000 * row + index.
template <class T>
std::vector<T> frameRows(int width, int height) {
  std::vector<T> f(static_cast<size_t>(width) * 3 * height);
  // Each sample is 40 times its row, plus its index within the row, plus 1, so every value names
  // its row. With width 4, sample 13 (row 1, index 1) is 42. For uint8_t the largest value used
  // here, row 5 index 11 of width 4, is 212.
  for (size_t k = 0; k < f.size(); ++k) f[k] = static_cast<T>((k / (width * 3)) * 40 + k % (width * 3) + 1);
  return f;
}

TYPED_TEST(FieldLines, GetTakesTheRowsOfItsParity) {
  using T = TypeParam;
  const int w = 4, row = w * 3;
  for (int height : {5, 6}) {
    const auto frame = frameRows<T>(w, height);
    for (int parity : {0, 1}) {
      // The field has one row more than height / 2 and is filled with 7, so a get that writes too
      // far shows in that extra row. Height 5 gives two field rows per parity and height 6 gives
      // three.
      std::vector<T> field(static_cast<size_t>(row) * (height / 2 + 1), T{7});
      FieldFns<T>::get(parity, frame.data(), w, height, field.data());
      for (int i = 0; i < height / 2; ++i)
        for (int k = 0; k < row; ++k)
          ASSERT_EQ(field[i * row + k], frame[(parity + 2 * i) * row + k]) << "parity " << parity << " row " << i;
      for (int k = 0; k < row; ++k) ASSERT_EQ(field[(height / 2) * row + k], T{7});  // nothing beyond height / 2 rows
    }
  }
}

// With 5 rows, parity 1 is rows 1 and 3, parity 0 rows 0 and 2; row 4 is in
// neither, so putting both fields back leaves it alone.
TYPED_TEST(FieldLines, PutWritesTheRowsOfItsParityOnly) {
  using T = TypeParam;
  const int w = 3, h = 5, row = w * 3;
  const auto source = frameRows<T>(w, h);
  // With h = 5 each field holds h / 2 = 2 rows.
  std::vector<T> even(static_cast<size_t>(row) * 2), odd(static_cast<size_t>(row) * 2);
  FieldFns<T>::get(0, source.data(), w, h, even.data());
  FieldFns<T>::get(1, source.data(), w, h, odd.data());
  std::vector<T> frame(source.size(), T{9});
  FieldFns<T>::put(1, frame.data(), w, h, odd.data());
  // After only the odd field is put, rows 1 and 3 carry the source and rows 0, 2 and 4 keep the
  // fill of 9.
  for (int y = 0; y < h; ++y)
    for (int k = 0; k < row; ++k) ASSERT_EQ(frame[y * row + k], y % 2 == 1 && y < 4 ? source[y * row + k] : T{9});
  FieldFns<T>::put(0, frame.data(), w, h, even.data());
  for (int y = 0; y < 4; ++y)
    for (int k = 0; k < row; ++k) ASSERT_EQ(frame[y * row + k], source[y * row + k]);
  for (int k = 0; k < row; ++k) ASSERT_EQ(frame[4 * row + k], T{9});
}

TYPED_TEST(FieldLines, RejectedArgumentsWriteNothing) {
  using T = TypeParam;
  const int w = 2, h = 4;
  const auto frame = frameRows<T>(w, h);
  std::vector<T> field(static_cast<size_t>(w) * 3 * 2, T{5});
  const auto before = field;
  // Refused inputs are parities 2 and -1, a zero width, a height of 1 (where h / 2 is 0) and a
  // null frame; the field's 5s stay.
  FieldFns<T>::get(2, frame.data(), w, h, field.data());
  FieldFns<T>::get(-1, frame.data(), w, h, field.data());
  FieldFns<T>::get(0, frame.data(), 0, h, field.data());
  FieldFns<T>::get(0, frame.data(), w, 1, field.data());
  FieldFns<T>::get(0, nullptr, w, h, field.data());
  EXPECT_EQ(field, before);
  std::vector<T> target = frame;
  // A bad parity or a null field leaves the frame as it was.
  FieldFns<T>::put(2, target.data(), w, h, field.data());
  FieldFns<T>::put(0, target.data(), w, h, nullptr);
  EXPECT_EQ(target, frame);
}

}  // namespace
