// Baseline JPEG coding of packed 8-bit RGB images to and from memory, the
// coder under the artefact removers.
//
// The coder reports a fatal error by a long jump back into the function that
// started it, so these functions are written in plain C style: no object with
// a destructor lives between the jump's target and the coder's calls. Each
// function traps its own coder's errors and answers 0; none throws, none
// writes to stderr, and every coder state is released on every path.
//
// Both directions use the accurate integer DCT. Images are `width` x `height`
// pixels of three bytes (R, G, B), rows `step` bytes apart.
#pragma once

#include <cstddef>
#include <utility>

// The encoder's output: a buffer that grows (doubling) while a stream is
// written and is kept for the next one. Start from {} and give it back with
// jpegBufferFree; after a failed encode it still owns its memory.
struct JpegBuffer {
  unsigned char* data;
  size_t size;      // bytes of the last complete stream, 0 after a failure
  size_t capacity;  // bytes allocated
};

// Colour coding of a stream.
//   quality:  the encoder's quality factor; 1..100 (others are clamped)
//   ycbcr:    non-zero: YCbCr; 0: the RGB samples as they are
//   sampling: sampling factors of component 0 (Y or R) against the other two:
//             0 1x1 (none), 1 2x1 (halved horizontally), 2 2x2 (halved both ways)
struct JpegCoding {
  int quality;
  int ycbcr;
  int sampling;
};

// Encodes the image into out (replacing its stream). 1 on success; 0 when an
// argument is unusable (NULL, a size below 1 or above the format's 65500, a
// step shorter than a row, a sampling code outside 0..2) or the coder fails.
[[nodiscard]] int jpegEncodeRgb(const unsigned char* rgb, int step, int width, int height, const JpegCoding* coding,
                                JpegBuffer* out);

// Encodes the image into the caller's `capacity` bytes at `buf`, which never
// grow: a stream that does not fit fails the encode (0; what was written into
// buf before is garbage). On success *written holds the stream's length. The
// same arguments are refused as by jpegEncodeRgb, and a NULL buf or written.
[[nodiscard]] int jpegEncodeRgbInto(const unsigned char* rgb, int step, int width, int height,
                                    const JpegCoding* coding, unsigned char* buf, size_t capacity, size_t* written);

// Decodes a stream of exactly width x height pixels and three components into
// the image, rows in order, with the colour coding its header declares. 1 on
// success; 0 when an argument is unusable or the header does not describe
// such an image (nothing written then), or the coder fails part way (the rows
// decoded so far are written).
[[nodiscard]] int jpegDecodeRgb(const unsigned char* jpeg, size_t size, unsigned char* rgb, int step, int width,
                                int height);

// Makes room for at least `bytes` in the buffer before any stream is written
// (content kept). 1 on success; 0 when the memory cannot be had (the buffer is
// then unchanged) or buf is NULL.
[[nodiscard]] int jpegBufferReserve(JpegBuffer* buf, size_t bytes);

// Gives the buffer's memory back and empties it; NULL accepted.
void jpegBufferFree(JpegBuffer* buf);

// A JpegBuffer owned by a C++ scope: given back when the scope ends, also by
// an exception. Movable, not copyable.
class OwnedJpegBuffer {
 public:
  OwnedJpegBuffer() = default;
  ~OwnedJpegBuffer() { jpegBufferFree(&buf_); }
  OwnedJpegBuffer(OwnedJpegBuffer&& o) noexcept : buf_(std::exchange(o.buf_, JpegBuffer{})) {}
  OwnedJpegBuffer(const OwnedJpegBuffer&) = delete;
  OwnedJpegBuffer& operator=(const OwnedJpegBuffer&) = delete;
  OwnedJpegBuffer& operator=(OwnedJpegBuffer&&) = delete;

  JpegBuffer* get() { return &buf_; }

 private:
  JpegBuffer buf_{};
};
