// PNG files in and out (libpng). Grey, grey + alpha, RGB and RGBA files of any
// bit depth are read as RGBA of 8 or 16 bits (grey spread to R, G, B; opaque
// alpha added); files are written as RGBA.
#pragma once

#include <string>

#include "frame.h"

namespace vphost {

struct PngInfo {
  int width = 0;
  int height = 0;
  int bits = 8;  // 8, or 16 for a 16-bit file
};

// False with a one-line reason in `error` when the file is no readable PNG.
[[nodiscard]] bool readPngInfo(const std::string& path, PngInfo& info, std::string& error);
[[nodiscard]] bool readPng(const std::string& path, Frame& frame, std::string& error);

// Writes the frame whole or not at all: into a private file beside `path`,
// renamed onto `path` once complete.
[[nodiscard]] bool writePng(const std::string& path, const Frame& frame, std::string& error);

}  // namespace vphost
