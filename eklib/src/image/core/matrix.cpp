#include "image/core/matrix.h"

// The two matrices' code and type information live here once.
template class DenseMatrix<float>;
template class DenseMatrix<int32_t>;
