#include "png_io.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <png.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace vphost {
namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// libpng reports errors by longjmp; these wrappers keep no C++ object with a
// destructor between setjmp and the calls that may jump.
struct ReadState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadState() { png_destroy_read_struct(&png, &info, nullptr); }
};

struct WriteState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~WriteState() { png_destroy_write_struct(&png, &info); }
};

void onError(png_structp png, png_const_charp msg) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text != nullptr) *text = msg;
  png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

bool openPng(const std::string& path, File& file, std::string& error) {
  file.reset(std::fopen(path.c_str(), "rbe"));
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  unsigned char sig[8];
  if (std::fread(sig, 1, 8, file.get()) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
    error = path + ": not a PNG file";
    return false;
  }
  return true;
}

// Reads the header, and the rows when rows != NULL (then sized by the
// header). Answers false after a libpng error.
bool readWith(ReadState& s, FILE* f, std::string* pngError, PngInfo& out, std::vector<uint16_t>* rows) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_init_io(s.png, f);
  png_set_sig_bytes(s.png, 8);
  png_set_user_limits(s.png, 1u << 16, 1u << 16);
  png_read_info(s.png, s.info);
  const png_uint_32 w = png_get_image_width(s.png, s.info);
  const png_uint_32 h = png_get_image_height(s.png, s.info);
  const int depth = png_get_bit_depth(s.png, s.info);
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.bits = depth == 16 ? 16 : 8;
  if (rows == nullptr) return true;

  png_set_expand(s.png);  // palette, low-bit grey and tRNS to 8 bits
  png_set_gray_to_rgb(s.png);
  png_set_add_alpha(s.png, depth == 16 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);
  const size_t rowBytes = png_get_rowbytes(s.png, s.info);
  // Rows are read as bytes into the 16-bit vector's memory and spread below.
  const size_t samples = static_cast<size_t>(w) * h * 4;
  rows->assign(samples, 0);
  std::vector<png_bytep> pointers(h);
  auto* base = reinterpret_cast<png_bytep>(rows->data());
  for (png_uint_32 y = 0; y < h; ++y) pointers[y] = base + y * rowBytes;
  png_read_image(s.png, pointers.data());
  png_read_end(s.png, nullptr);
  static_cast<void>(pngError);
  return true;
}

}  // namespace

bool readPngInfo(const std::string& path, PngInfo& info, std::string& error) {
  File file;
  if (!openPng(path, file, error)) return false;
  std::string pngError;
  ReadState s;
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &pngError, onError, onWarning);
  s.info = s.png != nullptr ? png_create_info_struct(s.png) : nullptr;
  if (s.info == nullptr || !readWith(s, file.get(), &pngError, info, nullptr)) {
    error = path + ": bad PNG: " + pngError;
    return false;
  }
  return true;
}

bool readPng(const std::string& path, Frame& frame, std::string& error) {
  File file;
  if (!openPng(path, file, error)) return false;
  std::string pngError;
  PngInfo info;
  std::vector<uint16_t> raw;
  {
    ReadState s;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &pngError, onError, onWarning);
    s.info = s.png != nullptr ? png_create_info_struct(s.png) : nullptr;
    if (s.info == nullptr || !readWith(s, file.get(), &pngError, info, &raw)) {
      error = path + ": bad PNG: " + pngError;
      return false;
    }
  }
  frame.resize(info.width, info.height, info.bits);
  const auto* bytes = reinterpret_cast<const uint8_t*>(raw.data());
  const size_t n = frame.rgba.size();
  if (info.bits == 16) {
    for (size_t i = 0; i < n; ++i) frame.rgba[i] = static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
  } else {
    for (size_t i = 0; i < n; ++i) frame.rgba[i] = bytes[i];
  }
  return true;
}

namespace {

bool writeWith(WriteState& s, FILE* f, const std::vector<png_bytep>& rows, const Frame& frame) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_init_io(s.png, f);
  png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height),
               frame.bits, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(s.png, 3);
  png_write_info(s.png, s.info);
  png_write_image(s.png, const_cast<png_bytepp>(rows.data()));
  png_write_end(s.png, nullptr);
  return true;
}

}  // namespace

bool writePng(const std::string& path, const Frame& frame, std::string& error) {
  // Samples in file order: big-endian for 16 bits.
  const size_t n = frame.rgba.size();
  const size_t sampleBytes = frame.bits == 16 ? 2 : 1;
  std::vector<uint8_t> bytes(n * sampleBytes);
  for (size_t i = 0; i < n; ++i) {
    if (sampleBytes == 2) {
      bytes[2 * i] = static_cast<uint8_t>(frame.rgba[i] >> 8);
      bytes[2 * i + 1] = static_cast<uint8_t>(frame.rgba[i]);
    } else {
      bytes[i] = static_cast<uint8_t>(frame.rgba[i]);
    }
  }
  std::vector<png_bytep> rows(static_cast<size_t>(frame.height));
  const size_t rowBytes = static_cast<size_t>(frame.width) * 4 * sampleBytes;
  for (int y = 0; y < frame.height; ++y) rows[y] = bytes.data() + static_cast<size_t>(y) * rowBytes;

  std::string part = path + ".partXXXXXX";
  const int fd = ::mkostemp(part.data(), O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  File file(::fdopen(fd, "wb"));
  if (!file) {
    ::close(fd);
    ::unlink(part.c_str());
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string pngError;
  bool ok = false;
  {
    WriteState s;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &pngError, onError, onWarning);
    s.info = s.png != nullptr ? png_create_info_struct(s.png) : nullptr;
    ok = s.info != nullptr && writeWith(s, file.get(), rows, frame);
  }
  ok = std::fflush(file.get()) == 0 && ok;
  file.reset();
  if (ok) ok = ::chmod(part.c_str(), 0644) == 0 && ::rename(part.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(part.c_str());
    error = path + ": cannot write" + (pngError.empty() ? std::string(": ") + std::strerror(errno) : ": " + pngError);
  }
  return ok;
}

}  // namespace vphost
