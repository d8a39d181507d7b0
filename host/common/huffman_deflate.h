// Deflate made for filtered picture rows, where almost all the gain is in
// the bytes' Huffman codes: each segment is one block with codes built for
// its own bytes, and runs of one repeated byte (the flat parts of a picture,
// zeros once filtered) as copies of the byte before. No other matches are
// looked for, which makes it several times faster than zlib even at zlib's
// cheapest settings, for the same size on video frames: their filtered
// bytes hardly ever repeat further back than one byte.
//
// A segment that would not be smaller than its bytes is stored instead.
// Segments made apart join into one stream: each but the last ends on a
// byte boundary, and none reaches back into another.
//
// Thread safety: none shared; call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vphost {

// Appends the deflate data for `size` bytes at `data` to `out`; `last`
// ends the stream after them. False when memory ran out.
[[nodiscard]] bool appendDeflateSegment(const uint8_t* data, size_t size, bool last, std::vector<uint8_t>& out);

}  // namespace vphost
