// A diagnostic of the enlarging filter, for looking at frames while
// debugging: whether a pixel of an 8-bit ARGB frame counts as black.
#pragma once

// True when the pixel at (x, y) of an 8-bit ARGB frame (alpha first, rows
// rowBytes apart) has alpha 0, or red, green and blue all 0. The frame must
// hold that pixel.
bool checkForBlackPixel8ARGB(unsigned char* frame, unsigned long x, unsigned long rowBytes, unsigned long y);
