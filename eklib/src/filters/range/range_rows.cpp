// The scalar rows of the range-weighted filters and the choice of the vector
// rows.
#include "filters/range/range_rows.h"
#include "filters/range/range_rows_32f.h"

namespace range_rows {

RowFn rangeRowAvx2(Shape shape);  // range_rows_avx2.cpp

namespace {

// Wraps the scalar definition, starting at pixel 0, so it fits the RowFn pointer type.
template <int nCmp, int acc0, int nAcc>
void rowRef(const Row8& a) {
  rowScalar<nCmp, acc0, nAcc>(a, 0);
}

// On processors outside x86 no vector row is offered, and every shape takes the scalar row.
[[nodiscard]] bool hasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace

RowFn rangeRowScalar(Shape shape) {
  switch (shape) {
    // The template arguments are the compared planes, the first accumulated plane and the
    // accumulated plane count; chroma compares three planes and accumulates planes 1 and 2.
    case kLuma: return &rowRef<1, 0, 1>;
    case kJoint: return &rowRef<3, 0, 3>;
    case kChroma: return &rowRef<3, 1, 2>;
  }
  return nullptr;
}

RowFn rangeRowVector(Shape shape) {
  // The processor check runs once, on the first call, and its result is kept for later calls.
  static const bool avx2 = hasAvx2();
  return avx2 ? rangeRowAvx2(shape) : nullptr;
}

RowFn rangeRow(Shape shape) {
  RowFn v = rangeRowVector(shape);
  return v != nullptr ? v : rangeRowScalar(shape);
}

}  // namespace range_rows

// ---- float rows ----------------------------------------------------------------

namespace range_rows {

RowFn32 rangeRowAvx2_32(Shape shape);  // range_rows_avx2.cpp

namespace {
template <int nCmp, int acc0, int nAcc>
void rowRef32(const Row32& a) {
  rowScalar32<nCmp, acc0, nAcc>(a, 0);
}
}  // namespace

RowFn32 rangeRowScalar32(Shape shape) {
  switch (shape) {
    case kLuma: return &rowRef32<1, 0, 1>;
    case kJoint: return &rowRef32<3, 0, 3>;
    case kChroma: return &rowRef32<3, 1, 2>;
  }
  return nullptr;
}

// The float vector row is offered only where the 8-bit check finds AVX2, so both widths share one
// processor test.
RowFn32 rangeRowVector32(Shape shape) { return rangeRowVector(shape) != nullptr ? rangeRowAvx2_32(shape) : nullptr; }

RowFn32 rangeRow32(Shape shape) {
  RowFn32 v = rangeRowVector32(shape);
  return v != nullptr ? v : rangeRowScalar32(shape);
}

}  // namespace range_rows
