// The matrix classes: owned storage of rows x cols elements.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <type_traits>
#include <typeinfo>

#include "image/core/matrix.h"

namespace {

static_assert(std::has_virtual_destructor_v<fmatrix> && std::has_virtual_destructor_v<imatrix>);
static_assert(!std::is_copy_constructible_v<fmatrix> && !std::is_copy_assignable_v<imatrix>);
static_assert(std::is_same_v<decltype(fmatrix::data), float*> && std::is_same_v<decltype(imatrix::data), int32_t*>);

template <class M>
class Matrix : public ::testing::Test {};
using MatrixTypes = ::testing::Types<fmatrix, imatrix>;
TYPED_TEST_SUITE(Matrix, MatrixTypes);

TYPED_TEST(Matrix, HoldsRowsTimesColsZeroedElements) {
  TypeParam m(3, 5);
  EXPECT_EQ(m.rows, 3);
  EXPECT_EQ(m.cols, 5);
  ASSERT_NE(m.data, nullptr);
  for (int k = 0; k < 15; ++k) EXPECT_EQ(m.data[k], 0);
  for (int k = 0; k < 15; ++k) m.data[k] = static_cast<std::remove_pointer_t<decltype(m.data)>>(k);
  EXPECT_EQ(m.data[14], 14);
}

TYPED_TEST(Matrix, EmptyMatrixAllocatesAndFreesAnEmptyArray) {
  TypeParam m(0, 7);
  EXPECT_EQ(m.rows, 0);
  EXPECT_EQ(m.cols, 7);
  EXPECT_NE(m.data, nullptr);
}

// Deleting through a pointer frees the array and the object (the leak
// checker of the sanitizer build watches this).
TYPED_TEST(Matrix, DeletingThroughAPointerFreesEverything) {
  TypeParam* m = new TypeParam(4, 4);
  EXPECT_TRUE(typeid(*m) == typeid(TypeParam));
  delete m;
  auto owned = std::make_unique<TypeParam>(2, 9);
  EXPECT_EQ(owned->cols, 9);
}

TYPED_TEST(Matrix, ImpossibleSizesThrowTheAllocatorsException) {
  EXPECT_THROW(TypeParam(-1, 4), std::bad_array_new_length);
  EXPECT_THROW(TypeParam(4, -1), std::bad_array_new_length);
  EXPECT_THROW(TypeParam(0x7fffffff, 0x7fffffff), std::bad_alloc);  // no 32-bit wrap to a small array
}

TEST(Matrix, TheTwoClassesAreDistinctTypes) { EXPECT_FALSE(typeid(fmatrix) == typeid(imatrix)); }

}  // namespace
