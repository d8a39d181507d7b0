// Byte-row loops of the host's PNG writing that run over every byte of
// every output frame, each with an AVX2 path chosen at run time beside the
// portable one, which defines the result: picking the colour bytes out of
// 4-byte pixels, the Paeth filter, and the Adler-32 checksum of a zlib
// stream.
//
// Thread safety: none shared; call from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vphost {

// The `n` pixels at `pixels` (4 bytes each, red, green, blue and alpha at
// the offsets `at` gives) as `n` RGB triples at `rgb`; true when every
// alpha byte is 255.
bool pickRgb8(const uint8_t* pixels, size_t n, const std::array<uint8_t, 4>& at, uint8_t* rgb);

// The Paeth filter of a row of `n` bytes, `bpp` bytes a pixel, against the
// row above `prev` (zeros above the first row), into `out`.
void paethRow(const uint8_t* cur, const uint8_t* prev, size_t n, size_t bpp, uint8_t* out);

// The Adler-32 checksum of `size` bytes continued from `adler` (1 for none
// yet), as zlib's adler32() gives it.
uint32_t adler32Of(uint32_t adler, const uint8_t* data, size_t size);

// For tests: the portable loops only (false), or the AVX2 ones where the
// processor has them (true, the default).
void allowAvx2Rows(bool allowed);

}  // namespace vphost
