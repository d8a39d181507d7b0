/*
 * Builds ARGB frames from the city pictures, and copies them so that a copy's frame pointers aim
 * at its own buffers.
 */
#include "support/argb_footage.h"

#include <string>

#include "support/test_images.h"

namespace vptest {

ArgbFootage::ArgbFootage(int w, int h, int n, int x0, int y0) : width(w), height(h), count(n) {
  for (int k = 0; k < n; ++k) {
    const Picture pic = loadPng(dataPath("city_03" + std::to_string(k) + ".png"), 3);
    // Each frame is 4 bytes wider than the last: for w = 10, frame 0 has pitch 52 and frame 1 has
    // 56.
    pitch[k] = 4 * w + 12 + 4 * k;
    data[k].assign(size_t(pitch[k]) * h, 0x5A);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &data[k][size_t(y) * pitch[k] + 4 * x];
        // Alpha is x + 3y truncated to 8 bits; the picture's RGB fills bytes 1 to 3.
        p[0] = uint8_t(x + 3 * y);
        for (int c = 0; c < 3; ++c) p[1 + c] = pic.rowPtr(y0 + y)[3 * (x0 + x) + c];
      }
    frames[k] = data[k].data();
  }
}

ArgbFootage::ArgbFootage(const ArgbFootage& o) : width(o.width), height(o.height), count(o.count) {
  for (int k = 0; k < count; ++k) {
    pitch[k] = o.pitch[k];
    data[k] = o.data[k];
    // Re-pointed, because the copied pointers would still aim at o's vectors.
    frames[k] = data[k].data();
  }
}

void ArgbFootage::uniform(uint8_t r, uint8_t g, uint8_t b) {
  for (int k = 0; k < count; ++k)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = &data[k][size_t(y) * pitch[k] + 4 * x];
        // Alpha and padding bytes stay as they were.
        p[1] = r, p[2] = g, p[3] = b;
      }
}

}  // namespace vptest
