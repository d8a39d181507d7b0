// Runs of ARGB frames cut from the city footage, as the ARGB drivers' tests
// hand them over: alpha coded by position, every frame's rows padded past
// 4 x width by an amount of its own (the padding bytes 0x5A).
#pragma once

#include <cstdint>
#include <vector>

namespace vptest {

struct ArgbFootage {
  static constexpr int kMaxFrames = 9;
  int width = 0, height = 0, count = 0;
  int pitch[kMaxFrames] = {};
  std::vector<uint8_t> data[kMaxFrames];
  const void* frames[kMaxFrames] = {};

  // `count` frames (city_030 on) of w x h from (x0, y0) of the pictures.
  ArgbFootage(int w, int h, int count, int x0, int y0);
  // A copy's frame pointers point at its own data.
  ArgbFootage(const ArgbFootage& o);
  ArgbFootage& operator=(const ArgbFootage&) = delete;

  // Every frame one colour.
  void uniform(uint8_t r, uint8_t g, uint8_t b);
};

}  // namespace vptest
