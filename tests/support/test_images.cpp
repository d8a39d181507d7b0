/*
 * Reads PNG fixtures from the test data directory into interleaved 8-bit Pictures with libpng's
 * simplified API, copies one channel of a Picture into a one-channel Image, and measures PSNR
 * between two 8-bit planes. A file that cannot be read or decoded adds a non-fatal test failure
 * and yields an empty Picture.
 */
#include "support/test_images.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstring>

namespace vptest {

std::string dataPath(const std::string& name) { return std::string(VP_TEST_DATA_DIR) + "/" + name; }

Picture loadPng(const std::string& path, int channels) {
  Picture pic;
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) {
    ADD_FAILURE() << "cannot read " << path;
    return pic;
  }
  switch (channels) {
    case 1: img.format = PNG_FORMAT_GRAY; break;
    case 3: img.format = PNG_FORMAT_RGB; break;
    // Any channel count other than 1 or 3 reads as ARGB, with alpha first, and is stored as 4.
    default: img.format = PNG_FORMAT_ARGB; channels = 4; break;
  }
  pic.width = static_cast<int>(img.width);
  pic.height = static_cast<int>(img.height);
  pic.channels = channels;
  // PNG_IMAGE_SIZE depends on the format, so the format has to be set before this line. The stride
  // 0 passed below means rows are packed with no padding.
  pic.pixels.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, pic.pixels.data(), 0, nullptr)) {
    ADD_FAILURE() << "cannot decode " << path;
    pic = Picture{};
  }
  return pic;
}

void pictureChannel(const Picture& pic, int c, Image<uint8_t>& out) {
  out.allocate(pic.width, pic.height);
  for (int y = 0; y < pic.height; ++y) {
    const uint8_t* s = pic.rowPtr(y);
    uint8_t* d = out.rowPtr(y);
    for (int x = 0; x < pic.width; ++x) d[x] = s[x * pic.channels + c];
  }
}

// Only a's size drives the loops, so b must be at least as large as a.
double psnr8u(const Image<uint8_t>& a, const Image<uint8_t>& b) {
  double se = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const double d = double(a.at(x, y)) - double(b.at(x, y));
      se += d * d;
    }
  const double mse = se / (double(a.width) * a.height);
  // Identical planes give 99 dB rather than infinity. For example, an MSE of 1 gives
  // 10·log10(65025) ≈ 48.13 dB.
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace vptest
