/*
 * Reads PNG files through libpng into pixel views or frames, and writes an encoder's bytes to
 * disk. A read opens the file and checks its signature, sets transforms that make every row RGBA
 * of 8 or 16 bits, checks the size, then reads the rows either straight into the destination or
 * into a per-thread buffer that convertPixels() then turns into it. A write sends the encoder's
 * pieces to a temporary file beside the target, then sets its mode and renames it, unlinking it on
 * any failure. libpng errors longjmp back to the setjmp in readHeader() or readRows(), with the
 * message left in ReadState's PngError.
 */
#include "png_io.h"

#include <fcntl.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "frame_limits.h"
#include "png_encoder.h"

namespace vphost {
namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// libpng reports errors by longjmp. The functions that call setjmp below hold
// nothing with a destructor: their callers own every buffer, and libpng's
// message lands in a plain array.
struct PngError {
  // snprintf cuts a longer message to 159 characters.
  char text[160] = "";
};

void onError(png_structp png, png_const_charp msg) {
  auto* e = static_cast<PngError*>(png_get_error_ptr(png));
  if (e != nullptr) std::snprintf(e->text, sizeof e->text, "%s", msg != nullptr ? msg : "");
  // Does not return: control resumes at the latest setjmp on this png struct.
  png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

struct ReadState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngError error;
  ReadState() {
    // libpng keeps the address of `error`, which is why a ReadState is never copied.
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, onError, onWarning);
    info = png != nullptr ? png_create_info_struct(png) : nullptr;
  }
  ~ReadState() { png_destroy_read_struct(&png, &info, nullptr); }
  ReadState(const ReadState&) = delete;
  ReadState& operator=(const ReadState&) = delete;
};

bool openPng(const std::string& path, File& file, std::string& error) {
  // "e" asks glibc to open the file close-on-exec.
  file.reset(std::fopen(path.c_str(), "rbe"));
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  unsigned char sig[8];
  // A short read and a wrong signature are both reported as not a PNG.
  if (std::fread(sig, 1, 8, file.get()) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
    error = path + ": not a PNG file";
    return false;
  }
  return true;
}

// The header, and the transforms that make the rows RGBA of 8 or 16 bits
// (native byte order). False after a libpng error.
bool readHeader(ReadState& s, FILE* f, PngInfo& out) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_init_io(s.png, f);
  // openPng() has already consumed the eight signature bytes.
  png_set_sig_bytes(s.png, 8);
  // A width or height over 65536 becomes a libpng error during png_read_info().
  png_set_user_limits(s.png, 1u << 16, 1u << 16);
  png_read_info(s.png, s.info);
  const int depth = png_get_bit_depth(s.png, s.info);
  const int colour = png_get_color_type(s.png, s.info);
  out.width = static_cast<int>(png_get_image_width(s.png, s.info));
  out.height = static_cast<int>(png_get_image_height(s.png, s.info));
  out.bits = depth == 16 ? 16 : 8;
  // A tRNS colour counts as alpha, although the rows carry an alpha channel in every case.
  out.alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
  png_set_expand(s.png);  // palette, low-bit grey and tRNS to 8 bits
  png_set_gray_to_rgb(s.png);
  // Files without alpha get a full-scale fourth sample.
  png_set_add_alpha(s.png, depth == 16 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
  // Swaps 16-bit samples out of the file's big-endian order.
  if (depth == 16) png_set_swap(s.png);
  // Interlaced files come out whole from png_read_image().
  png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);
  return true;
}

// The rows into `rows` (one pointer a row, sized by the header).
bool readRows(ReadState& s, png_bytep* rows) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_read_image(s.png, rows);
  png_read_end(s.png, nullptr);
  return true;
}

// A fresh read up to the header; false with the reason in `error`.
bool startRead(const std::string& path, File& file, ReadState& s, PngInfo& info, std::string& error) {
  if (!openPng(path, file, error)) return false;
  // Also covers png_create_read_struct failing, since info is then null.
  if (s.info == nullptr) {
    error = path + ": out of memory";
    return false;
  }
  if (!readHeader(s, file.get(), info)) {
    error = path + ": bad PNG: " + s.error.text;
    return false;
  }
  if (!holdable(info.width, info.height)) {
    error = path + ": " + sizeText(info.width, info.height) + " is larger than vphost can hold (at most " +
            std::to_string(kMaxFramePixels) + " pixels a frame)";
    return false;
  }
  return true;
}

}  // namespace

bool readPngInfo(const std::string& path, PngInfo& info, std::string& error) {
  File file;
  ReadState s;
  return startRead(path, file, s, info, error);
}

bool readPng(const std::string& path, const PixelView& dst, std::string& error) {
  File file;
  ReadState s;
  PngInfo info;
  if (!startRead(path, file, s, info, error)) return false;
  // No cropping: the view must match the file exactly.
  if (info.width != dst.width || info.height != dst.height) {
    error = path + ": " + sizeText(info.width, info.height) + " where the clip is " + sizeText(dst.width, dst.height);
    return false;
  }
  PixelView src;
  src.width = info.width;
  src.height = info.height;
  src.type = info.bits == 16 ? SampleType::kU16 : SampleType::kU8;
  src.max = info.bits == 16 ? 65535u : 255u;
  src.rowBytes = static_cast<ptrdiff_t>(info.width) * 4 * (info.bits / 8);
  // Kept by the thread: each frame of a clip needs the same again.
  thread_local std::vector<uint8_t> raw;
  std::vector<png_bytep> rows;
  try {
    // A view in the file's own layout is read in place.
    const bool direct = dst.type == src.type && dst.max == src.max && dst.at == kOrderRGBA;
    if (!direct) raw.resize(static_cast<size_t>(src.rowBytes) * static_cast<size_t>(info.height));
    src.data = direct ? dst.data : raw.data();
    src.rowBytes = direct ? dst.rowBytes : src.rowBytes;
    rows.resize(static_cast<size_t>(info.height));
  } catch (const std::bad_alloc&) {
    error = path + ": out of memory for a " + sizeText(info.width, info.height) + " frame";
    return false;
  }
  // Row pointers are taken after raw is resized, so they stay valid.
  for (int y = 0; y < info.height; ++y) rows[static_cast<size_t>(y)] = src.row(y);
  if (!readRows(s, rows.data())) {
    error = path + ": bad PNG: " + s.error.text;
    return false;
  }
  if (src.data != dst.data) convertPixels(src, dst);
  return true;
}

bool readPng(const std::string& path, Frame& frame, std::string& error) {
  PngInfo info;
  // Opens the file twice: once for the size and depth that resize the frame, then again for the
  // rows.
  if (!readPngInfo(path, info, error)) return false;
  try {
    frame.resize(info.width, info.height, info.bits);
  } catch (const std::bad_alloc&) {
    error = path + ": out of memory for a " + sizeText(info.width, info.height) + " frame";
    return false;
  }
  return readPng(path, viewOf(frame), error);
}

bool writePng(const std::string& path, const PixelView& pixels, int bits, bool alpha, std::string& error) {
  PngEncoder encoder(pixels, bits, alpha);
  for (int s = 0; s < encoder.strips(); ++s)
    if (!encoder.encodeStrip(s)) {
      error = path + ": cannot write: out of memory";
      return false;
    }
  return writePng(path, encoder, error);
}

bool writePng(const std::string& path, PngEncoder& encoder, std::string& error) {
  // mkostemp fills in the X's; in the target's own directory, so the rename stays on one file
  // system.
  std::string part = path + ".partXXXXXX";
  const int fd = ::mkostemp(part.data(), O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = true;
  for (const PngEncoder::Piece& p : encoder.finish()) {
    // EINTR retries; a write of 0 bytes counts as failure, and after a failure the remaining
    // pieces are skipped.
    for (size_t done = 0; ok && done < p.size;) {
      const ssize_t n = ::write(fd, p.data + done, p.size - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += static_cast<size_t>(n);
    }
  }
  // errno is taken before close() can change it; EIO is reported when errno is 0.
  int savedErrno = ok ? 0 : errno != 0 ? errno : EIO;
  if (::close(fd) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  // mkostemp creates the file with mode 0600, hence chmod before the rename.
  if (ok && (::chmod(part.c_str(), 0644) != 0 || ::rename(part.c_str(), path.c_str()) != 0)) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok) {
    ::unlink(part.c_str());
    error = path + ": cannot write: " + std::strerror(savedErrno);
  }
  return ok;
}

bool writePng(const std::string& path, const Frame& frame, std::string& error) {
  // A frame is always written with alpha, at the frame's own bit depth.
  return writePng(path, viewOf(frame), frame.bits, true, error);
}

}  // namespace vphost
