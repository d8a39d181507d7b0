// A PNG file made from pixels in horizontal strips that are filtered and
// compressed independently, so that several threads can share one file:
// each strip is a deflate segment of its own, ended on a byte boundary, and
// the segments in order form the file's one zlib stream. The strips depend
// only on the picture's size, so a file's bytes do not depend on how many
// threads made it.
//
// Every row is written with the Paeth filter, and each strip's filtered
// bytes are Huffman-coded with codes made for them, runs of a repeated byte
// as copies of the byte before (appendDeflateSegment). Video frames gain
// next to nothing from the longer matches zlib looks for; this makes the
// same sizes as zlib's cheapest run-length coding in a fraction of its
// time, and cutting the stream into strips costs almost nothing in size.
//
// Thread safety: encodeStrip() may run for different strips at the same
// time; everything else from one thread once the strips are done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pixels.h"

namespace vphost {

class PngEncoder {
 public:
  // The pixels (which must stay alive until the strips are encoded) as a
  // file of `bits` (8 or 16) a sample, RGBA when `alpha` is set, else RGB.
  PngEncoder(const PixelView& pixels, int bits, bool alpha);

  int strips() const { return static_cast<int>(strips_.size()); }
  bool alpha() const { return alpha_; }
  // Filters and compresses strip `s`; false when memory ran out.
  [[nodiscard]] bool encodeStrip(int s);
  // True when a strip encoded without alpha met pixels that are not opaque.
  bool sawTranslucent() const;
  // Starts over with alpha in the file: the strips are to be encoded again.
  void includeAlpha();

  struct Piece {
    const uint8_t* data;
    size_t size;
  };
  // Once every strip is encoded: the file's bytes, in pieces in order (valid
  // while the encoder lives). Called once.
  std::vector<Piece> finish();

 private:
  struct Strip {
    int y0 = 0, y1 = 0;
    // The strip's IDAT chunk: length, type, data (the zlib header before
    // strip 0's, the stream's check value after the last one's), CRC.
    std::vector<uint8_t> chunk;
    uint32_t crc = 0;    // of the chunk's type and data so far
    uint32_t adler = 1;  // of the strip's filtered rows
    size_t filtered = 0;  // their bytes
    bool translucent = false;
  };

  PixelView pixels_;
  int bits_;
  bool alpha_;
  size_t rowBytes_ = 0;  // of a file row, without its filter byte
  std::vector<Strip> strips_;
  std::vector<uint8_t> head_, tail_;  // signature and IHDR; IEND
};

}  // namespace vphost
