#include "image/debug/text_image.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "vpp/core.h"

namespace {

// ---- writers

// Writes the rows of `samples` values each (after a size line when
// sizeLine), every value followed by a blank and every row by "\n". Stops at
// the first write that fails; the file keeps what was written until then.
// The close counts too: it flushes what the stream still buffers.
template <class T>
[[nodiscard]] int writeRows(const char* path, const void* data, int step, int width, int height, int samples,
                            bool sizeLine) {
  if (width < 0 || height < 0 || (data == nullptr && static_cast<int64_t>(width) * height > 0)) return 0;
  std::FILE* f = std::fopen(path, "we");
  if (f == nullptr) {
    std::printf("Cannot open file for write: %s\n", path);
    return 0;
  }
  bool ok = !sizeLine || std::fprintf(f, "%d %d\n", width, height) >= 0;
  const int64_t n = static_cast<int64_t>(width) * samples;
  for (int y = 0; y < height && ok; ++y) {
    const T* row = vpp::row(static_cast<const T*>(data), step, y);
    for (int64_t i = 0; i < n && ok; ++i) {
      if constexpr (std::is_floating_point_v<T>)
        ok = std::fprintf(f, "%e ", static_cast<double>(row[i])) >= 0;
      else
        ok = std::fprintf(f, "%d ", static_cast<int>(row[i])) >= 0;
    }
    ok = ok && std::fputc('\n', f) != EOF;
  }
  const bool closed = std::fclose(f) == 0;
  return ok && closed ? 1 : 0;
}

template <class T, int n>
[[nodiscard]] int writeImage(const char* path, const Image<T, n>& img) {
  return writeRows<T>(path, img.data, img.step, img.width, img.height, n, true);
}

// ---- readers

[[nodiscard]] bool readWholeFile(std::FILE* f, std::string& text) {
  char buf[65536];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
  return std::ferror(f) == 0;
}

// Reads one decimal int at p, as "%d" would; false when there is none or it
// does not fit an int.
[[nodiscard]] bool parseInt(const char*& p, int& value) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(p, &end, 10);
  if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  p = end;
  return true;
}

[[nodiscard]] bool parseSample(const char*& p, uint8_t& value) {
  int v;
  if (!parseInt(p, v)) return false;
  value = static_cast<uint8_t>(v);
  return true;
}

[[nodiscard]] bool parseSample(const char*& p, float& value) {
  char* end = nullptr;
  value = std::strtof(p, &end);
  if (end == p) return false;
  p = end;
  return true;
}

// Reads an image of n samples a pixel. The file is parsed whole before the
// image is touched, so a damaged file leaves the image as it was.
template <class T, int n>
[[nodiscard]] int readImage(const char* path, Image<T, n>& img, const char* reader) {
  std::FILE* f = std::fopen(path, "re");
  if (f == nullptr) {
    std::printf("Cannot open file for read: %s\n", path);
    return 0;
  }
  std::string text;
  const bool read = readWholeFile(f, text);
  std::fclose(f);
  if (!read) return 0;

  const char* p = text.c_str();  // NUL-terminated: no parse runs past the end
  int width = 0, height = 0;
  if (!parseInt(p, width) || !parseInt(p, height) || width < 0 || height < 0) return 0;
  // Every sample but the last needs a digit and a blank, so a size the rest
  // of the file cannot hold is a damaged size line, not a huge image.
  const int64_t room = (static_cast<int64_t>(text.c_str() + text.size() - p) + 1) / 2;
  // A zero side holds no samples: whatever the other side, the image is empty.
  const int64_t rowSamples = static_cast<int64_t>(width) * n;
  if (height > 0 && (rowSamples > room || (rowSamples > 0 && height > room / rowSamples))) return 0;

  if (width != img.width || height != img.height)
    std::printf("Warning: %s: image size not match %s %d %d\n", reader, path, width, height);
  std::vector<T> samples(static_cast<size_t>(rowSamples * height));
  for (T& s : samples)
    if (!parseSample(p, s)) return 0;

  if (width != img.width || height != img.height || img.data == nullptr) img.allocate(width, height);
  for (int y = 0; y < height; ++y)
    std::copy_n(samples.data() + y * rowSamples, rowSamples, img.rowPtr(y));
  return 1;
}

}  // namespace

int writeTxt_8uC3(const char* path, const Image<uint8_t, 3>& img) { return writeImage(path, img); }
int writeTxt_8uC1(const char* path, const Image<uint8_t>& img) { return writeImage(path, img); }
int writeTxt_32f(const char* path, const Image<float>& img) { return writeImage(path, img); }

int writeTxt_32fC2(const char* path, const Image<Complex32f>& img) {
  return writeRows<float>(path, img.data, img.step, img.width, img.height, 2, true);
}

int writeTxt_8uVec(const char* path, const uint8_t* values, int count) {
  return writeRows<uint8_t>(path, values, 0, count < 0 ? 0 : count, 1, 1, false);
}

int readTxt_8u(const char* path, Image<uint8_t, 3>& img) { return readImage(path, img, "readTxt_8u"); }
int readTxt_8u(const char* path, Image<uint8_t>& img) { return readImage(path, img, "readTxt_8u"); }
int readTxt_32f(const char* path, Image<float>& img) { return readImage(path, img, "readTxt_32f"); }
