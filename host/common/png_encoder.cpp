#include "png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "byte_rows.h"
#include "huffman_deflate.h"

namespace vphost {
namespace {

// Filtered bytes a strip holds at least: enough that a strip's deflate
// set-up and block headers are lost in its data, few enough that a 2x
// frame's strips keep eight threads busy.
constexpr size_t kStripBytes = 128 * 1024;
constexpr size_t kMaxStrips = 64;
constexpr int kPaeth = 4;

void appendBig32(std::vector<uint8_t>& v, uint32_t x) {
  const uint8_t b[4] = {static_cast<uint8_t>(x >> 24), static_cast<uint8_t>(x >> 16), static_cast<uint8_t>(x >> 8),
                        static_cast<uint8_t>(x)};
  v.insert(v.end(), b, b + 4);
}

// A chunk of its own: length, type, data, CRC.
void appendChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  appendBig32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  appendBig32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// RGBA samples of native order as a file row: RGB or RGBA, big-endian.
template <size_t kChannels, class T>
void packRow(const T* s, size_t n, uint8_t* out) {
  for (size_t x = 0; x < n; ++x, s += 4, out += kChannels * sizeof(T))
    for (size_t c = 0; c < kChannels; ++c) {
      if constexpr (sizeof(T) == 1) {
        out[c] = s[c];
      } else {
        out[2 * c] = static_cast<uint8_t>(s[c] >> 8);
        out[2 * c + 1] = static_cast<uint8_t>(s[c]);
      }
    }
}

// Row `y` in the file's layout, through `rgba`: a row of RGBA samples of the
// file's size, native order. False when the row is not all opaque (only
// looked at for a file without alpha).
bool fileRow(const PixelView& pixels, int y, int bits, bool alpha, const PixelView& rgba, uint8_t* out) {
  PixelView from = pixels;
  from.data = pixels.row(y);
  from.height = 1;
  const size_t n = static_cast<size_t>(pixels.width);
  if (bits == 8 && !alpha && pixels.type == SampleType::kU8 && pixels.max == 255) {
    // The plug-ins' usual output: bytes picked out of each pixel, alpha
    // looked at on the way.
    return pickRgb8(from.data, n, pixels.at, out);
  }
  const bool opaqueRow = alpha || opaque(from);
  if (bits == 8 && alpha) {
    // The file's own layout: converted in place.
    PixelView to = rgba;
    to.data = out;
    convertPixels(from, to);
    return opaqueRow;
  }
  convertPixels(from, rgba);
  const auto* s = reinterpret_cast<const uint16_t*>(rgba.data);
  if (bits == 8)
    packRow<3>(rgba.data, n, out);
  else if (alpha)
    packRow<4>(s, n, out);
  else
    packRow<3>(s, n, out);
  return opaqueRow;
}

}  // namespace

PngEncoder::PngEncoder(const PixelView& pixels, int bits, bool alpha)
    : pixels_(pixels), bits_(bits == 16 ? 16 : 8), alpha_(alpha) {
  rowBytes_ = static_cast<size_t>(std::max(pixels.width, 0)) * (alpha_ ? 4 : 3) * static_cast<size_t>(bits_ / 8);
  const size_t height = static_cast<size_t>(std::max(pixels.height, 0));
  const size_t rowsPerStrip = std::max((height + kMaxStrips - 1) / kMaxStrips,
                                       std::max<size_t>(1, kStripBytes / (rowBytes_ + 1)));
  for (size_t y = 0; y < height; y += rowsPerStrip) {
    Strip& s = strips_.emplace_back();
    s.y0 = static_cast<int>(y);
    s.y1 = static_cast<int>(std::min(height, y + rowsPerStrip));
  }
  if (strips_.empty()) strips_.emplace_back();  // an empty picture is one empty strip
}

bool PngEncoder::sawTranslucent() const {
  return std::any_of(strips_.begin(), strips_.end(), [](const Strip& s) { return s.translucent; });
}

void PngEncoder::includeAlpha() {
  *this = PngEncoder(pixels_, bits_, true);
}

bool PngEncoder::encodeStrip(int index) {
  Strip& s = strips_.at(static_cast<size_t>(index));
  const bool first = index == 0, last = index + 1 == strips();
  try {
    const size_t rows = static_cast<size_t>(s.y1 - s.y0);
    s.filtered = rows * (rowBytes_ + 1);
    // The strip's filtered rows whole, so that its codes are made for them;
    // kept by the thread, as each frame needs the same again.
    thread_local std::vector<uint8_t> filtered;
    filtered.resize(s.filtered);

    PixelView rgba;
    rgba.width = pixels_.width;
    rgba.height = 1;
    rgba.type = bits_ == 16 ? SampleType::kU16 : SampleType::kU8;
    rgba.max = bits_ == 16 ? 65535u : 255u;
    rgba.at = kOrderRGBA;
    rgba.rowBytes = static_cast<ptrdiff_t>(pixels_.width) * 4 * (bits_ / 8);
    std::vector<uint8_t> rgbaRow(static_cast<size_t>(rgba.rowBytes));
    rgba.data = rgbaRow.data();
    std::vector<uint8_t> above(rowBytes_, 0), row(rowBytes_);
    if (s.y0 > 0) static_cast<void>(fileRow(pixels_, s.y0 - 1, bits_, alpha_, rgba, above.data()));
    const size_t bpp = (alpha_ ? 4 : 3) * static_cast<size_t>(bits_ / 8);
    s.translucent = false;
    uint8_t* out = filtered.data();
    for (int y = s.y0; y < s.y1; ++y, out += rowBytes_ + 1) {
      if (!fileRow(pixels_, y, bits_, alpha_, rgba, row.data())) s.translucent = true;
      out[0] = kPaeth;
      paethRow(row.data(), above.data(), rowBytes_, bpp, out + 1);
      row.swap(above);
    }
    s.adler = adler32Of(1, filtered.data(), s.filtered);

    // The chunk's length (set by finish()) and type, the zlib header before
    // the first strip's data; finish() appends the check value and CRC.
    s.chunk.assign(8, 0);
    std::memcpy(s.chunk.data() + 4, "IDAT", 4);
    if (first) s.chunk.insert(s.chunk.end(), {0x78, 0x01});  // deflate, 32 KiB window, fastest
    if (!appendDeflateSegment(filtered.data(), s.filtered, last, s.chunk)) return false;
    s.crc = static_cast<uint32_t>(crc32(0, s.chunk.data() + 4, static_cast<uInt>(s.chunk.size() - 4)));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::vector<PngEncoder::Piece> PngEncoder::finish() {
  // The stream's check value: the strips' values combined in order.
  uint32_t adler = static_cast<uint32_t>(adler32(0, nullptr, 0));
  for (const Strip& s : strips_)
    adler = static_cast<uint32_t>(adler32_combine(adler, s.adler, static_cast<z_off_t>(s.filtered)));
  Strip& end = strips_.back();
  const size_t at = end.chunk.size();
  appendBig32(end.chunk, adler);
  end.crc = static_cast<uint32_t>(crc32(end.crc, end.chunk.data() + at, 4));

  std::vector<Piece> pieces;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  head_.assign(kSignature, kSignature + 8);
  std::vector<uint8_t> ihdr;
  appendBig32(ihdr, static_cast<uint32_t>(pixels_.width));
  appendBig32(ihdr, static_cast<uint32_t>(pixels_.height));
  // Bit depth, colour type (2 RGB, 6 RGBA), compression, filter method, no interlace.
  ihdr.insert(ihdr.end(), {static_cast<uint8_t>(bits_), static_cast<uint8_t>(alpha_ ? 6 : 2), 0, 0, 0});
  appendChunk(head_, "IHDR", ihdr);
  pieces.push_back({head_.data(), head_.size()});
  for (Strip& s : strips_) {
    const uint32_t length = static_cast<uint32_t>(s.chunk.size() - 8);
    for (int k = 0; k < 4; ++k) s.chunk[static_cast<size_t>(k)] = static_cast<uint8_t>(length >> (24 - 8 * k));
    appendBig32(s.chunk, s.crc);
    pieces.push_back({s.chunk.data(), s.chunk.size()});
  }
  tail_.clear();
  appendChunk(tail_, "IEND", {});
  pieces.push_back({tail_.data(), tail_.size()});
  return pieces;
}

}  // namespace vphost
