// A small store of planar 8-bit YUV frames, one Y, U and V plane per slot,
// and the cut of a frame or one of its fields out of an 8-bit plane.
//
// A store whose slot count or frame size is not positive is empty: every
// call answers 0 and changes nothing.
#pragma once

#include <memory>
#include <vector>

#include "image/core/image.h"

class FrameSlots {
 public:
  int mode = 0;   // 0: whole frames; 1: fields, field 0 the even rows; 2: field 0 the odd rows
  int slots = 0;
  int width = 0, height = 0;
  int halfWidth = 0, halfHeight = 0;

  FrameSlots(int width, int height, int slots, int mode);

  // Copies the frame (mode 0: width x height) or field 0 or 1 (modes 1 and
  // 2: width x halfHeight) of src into dst, which takes that size. 1 when
  // copied; 0, dst untouched, for another mode or field, a NULL image, a src
  // smaller than the frame, or a field without rows.
  [[nodiscard]] int extractField(const Image<uint8_t>* src, int field, Image<uint8_t>* dst) const;

  // Converts packed RGB of width x height into slot k's planes (made on the
  // first store). 1 when stored; 0, nothing allocated, for k outside
  // 0..slots-1 or rgb of another size. Throws MemoryException when the
  // planes cannot be allocated.
  [[nodiscard]] int storeRGB(int k, const Image<uint8_t, 3>* rgb);

  // Slot k's plane c (0 Y, 1 U, 2 V); NULL before the slot is first stored.
  const Image<uint8_t>* plane(int k, int c) const;

 private:
  std::vector<std::unique_ptr<Image<uint8_t>>> y_, u_, v_;
};
