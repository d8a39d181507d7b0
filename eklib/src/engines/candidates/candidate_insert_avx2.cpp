// The sorted insertion of the candidate stores compiled for AVX2: the kernel
// source of the portable rows (candidate_insert_rows.inc) built a second
// time for the wider vectors, the same samples bit for bit.
#include "engines/candidates/sorted_insert_rows.h"

#define VP_ROWS_NS sorted_rows::avx2
#define VP_ROWS_FN VP_AVX2
#include "engines/candidates/candidate_insert_rows.inc"
#undef VP_ROWS_FN
#undef VP_ROWS_NS

template void sorted_rows::avx2::insertCandidate<uint8_t>(const sorted_rows::InsertJob<uint8_t>&);
template void sorted_rows::avx2::insertCandidate<int16_t>(const sorted_rows::InsertJob<int16_t>&);
