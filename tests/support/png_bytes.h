// PNG files built byte by byte, for the tests that feed a reader what no
// encoder writes: headers that claim another size than the data holds, and
// files damaged after the header.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace vptest {

inline void putBigEndian(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// One chunk: length, type, data, CRC of type and data.
inline std::string pngChunk(const char* type, const std::string& data) {
  std::string c;
  putBigEndian(c, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  c += body;
  putBigEndian(c, static_cast<uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  return c;
}

// A tRNS chunk of an RGB file: the 8-bit colour r, g, b is transparent.
inline std::string transparentColour(uint8_t r, uint8_t g, uint8_t b) {
  std::string data;
  for (const uint8_t v : {r, g, b}) {
    data.push_back('\0');
    data.push_back(static_cast<char>(v));
  }
  return pngChunk("tRNS", data);
}

// An 8-bit RGB file whose header declares declaredW x declaredH while its
// data holds realW x realH ramp pixels (sample c of pixel (x, y) is
// (21 x + 7 c + 13 y) mod 256), with `chunks` between the header and the data.
inline std::string rgbPng(uint32_t declaredW, uint32_t declaredH, int realW, int realH,
                          const std::string& chunks = "") {
  std::string ihdr;
  putBigEndian(ihdr, declaredW);
  putBigEndian(ihdr, declaredH);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter method, no interlace
  std::string raw;
  for (int y = 0; y < realH; ++y) {
    raw.push_back('\0');  // filter: none
    for (int x = 0; x < realW * 3; ++x) raw.push_back(static_cast<char>((x * 7 + y * 13) & 0xFF));
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  packed.resize(size);
  return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + chunks + pngChunk("IDAT", packed) +
         pngChunk("IEND", "");
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

inline std::string readBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The ways a file goes bad after its header.
enum class PngDamage { kTruncatedData, kNoEnd, kCorruptDeflate };

inline std::string damagedPng(PngDamage damage, int w, int h) {
  std::string png = rgbPng(static_cast<uint32_t>(w), static_cast<uint32_t>(h), w, h);
  const size_t idat = png.find("IDAT") - 4;  // the chunk's length field
  const uint32_t length = static_cast<uint32_t>(static_cast<uint8_t>(png[idat]) << 24 |
                                                static_cast<uint8_t>(png[idat + 1]) << 16 |
                                                static_cast<uint8_t>(png[idat + 2]) << 8 |
                                                static_cast<uint8_t>(png[idat + 3]));
  switch (damage) {
    case PngDamage::kTruncatedData:
      return png.substr(0, idat + 8 + length / 2);
    case PngDamage::kNoEnd:
      return png.substr(0, png.size() - 12);
    case PngDamage::kCorruptDeflate: {
      // Scrambled compressed data under a matching CRC: only inflating it fails.
      std::string data = png.substr(idat + 8, length);
      for (size_t i = 2; i < data.size(); ++i) data[i] = static_cast<char>(data[i] ^ 0x5A);
      return png.substr(0, idat) + pngChunk("IDAT", data) + png.substr(idat + 12 + length);
    }
  }
  return png;
}

}  // namespace vptest
