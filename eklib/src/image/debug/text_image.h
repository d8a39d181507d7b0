// Plain-text image files, for looking at intermediate images by eye and for
// feeding hand-made images in.
//
// Format: "width height\n", then one line per row, top row first, holding
// every sample of the row (pixel after pixel, the samples of a pixel in their
// stored order) each followed by one blank: "%d " for 8-bit samples, "%e "
// for float samples. The file does not say how many samples a pixel has; the
// reader must know.
//
// Every function takes the path first and answers 1 on success. A file that
// cannot be opened prints "Cannot open file for write: <path>" or
// "Cannot open file for read: <path>" to standard output and answers 0. A
// write that fails, also when the file is closed, answers 0; the file keeps
// what reached it.
#pragma once

#include <cstdint>

#include "image/core/image.h"

// A height of 0 writes only the size line. An image with a size but no
// pixels writes nothing and answers 0.
[[nodiscard]] int writeTxt_8uC3(const char* path, const Image<uint8_t, 3>& img);
[[nodiscard]] int writeTxt_8uC1(const char* path, const Image<uint8_t>& img);
[[nodiscard]] int writeTxt_32f(const char* path, const Image<float>& img);
// Two floats a pixel (real, then imaginary).
[[nodiscard]] int writeTxt_32fC2(const char* path, const Image<Complex32f>& img);
// `count` values "%d " and one "\n", without a size line.
[[nodiscard]] int writeTxt_8uVec(const char* path, const uint8_t* values, int count);

// The readers size the image to the file: when the file's size differs they
// print "Warning: readTxt_8u: image size not match <path> <w> <h>" (or
// readTxt_32f) and reallocate the image (MemoryException when that fails).
// An 8-bit sample keeps the low 8 bits of the value read (300 -> 44). A
// size with a zero side ("100 0", "0 100") gives an empty image of that size.
// A file whose size line is missing, negative or larger than the file can
// hold, or whose samples are missing, out of int range or not numbers, is
// rejected: the answer is 0 and the image is left as it was.
[[nodiscard]] int readTxt_8u(const char* path, Image<uint8_t, 3>& img);
[[nodiscard]] int readTxt_8u(const char* path, Image<uint8_t>& img);
[[nodiscard]] int readTxt_32f(const char* path, Image<float>& img);
