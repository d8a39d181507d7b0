// PNG files in and out. Grey, grey + alpha, RGB and RGBA files of any bit
// depth are read (libpng) as RGBA of 8 or 16 bits (grey spread to R, G, B;
// opaque alpha added). Frames are written (PngEncoder) as RGBA; pixels of
// any layout as RGB or RGBA of 8 or 16 bits.
#pragma once

#include <string>

#include "frame.h"
#include "pixels.h"

namespace vphost {

struct PngInfo {
  int width = 0;
  int height = 0;
  int bits = 8;        // 8, or 16 for a 16-bit file
  bool alpha = false;  // the file carries alpha or a transparent colour
};

// False with a one-line reason in `error` when the file is no readable PNG,
// or declares a size larger than a frame the host holds (holdable()).
[[nodiscard]] bool readPngInfo(const std::string& path, PngInfo& info, std::string& error);
[[nodiscard]] bool readPng(const std::string& path, Frame& frame, std::string& error);
// The file's pixels converted into `dst`, which must have the file's size.
[[nodiscard]] bool readPng(const std::string& path, const PixelView& dst, std::string& error);

class PngEncoder;

// Writes the frame whole or not at all: into a private file beside `path`,
// renamed onto `path` once complete.
[[nodiscard]] bool writePng(const std::string& path, const Frame& frame, std::string& error);
// The pixels as a file of `bits` (8 or 16) a sample, with or without its
// alpha channel; whole or not at all as above.
[[nodiscard]] bool writePng(const std::string& path, const PixelView& pixels, int bits, bool alpha,
                            std::string& error);
// The file of an encoder whose strips are all encoded; whole or not at all.
[[nodiscard]] bool writePng(const std::string& path, PngEncoder& encoder, std::string& error);

}  // namespace vphost
