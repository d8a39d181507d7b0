/*
 * Tests one pixel of an 8-bit ARGB frame for zero alpha or all-zero colour.
 */
#include "black_pixel.h"

bool checkForBlackPixel8ARGB(unsigned char* frame, unsigned long x, unsigned long rowBytes, unsigned long y) {
  const unsigned char* p = frame + y * rowBytes + 4 * x;
  return p[0] == 0 || (p[1] == 0 && p[2] == 0 && p[3] == 0);
}
