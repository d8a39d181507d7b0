// How much the three tiled After Effects effects clean real pictures, as PSNR
// against the clean original: the artefact remover on a low-quality JPEG, the
// wavelet denoiser and the line-accent sharpener on photographs with seeded
// Gaussian noise of sigma 10 (beside the noisy picture and a 3x3 Gaussian
// blur). Each effect runs in process through the host library, as vphost
// runs it, at its defaults and over a small sweep of its main control.
//
//   tile_effects_quality DATA_DIR      (DATA_DIR holds jpeg/ and photos/)
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

// jpeglib.h wants size_t and FILE declared first.
#include <jpeglib.h>

#include "ae_session.h"
#include "png_io.h"

namespace {

using vphost::Frame;

// Decodes the file into an 8-bit frame with alpha set to 255. It answers false only when the file
// cannot be opened, since a decoding error goes to libjpeg's standard error manager rather than to
// the return value.
bool readJpeg(const std::string& path, Frame& f) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, file);
  static_cast<void>(jpeg_read_header(&d, TRUE));
  // Set between reading the header and starting decompression, so a greyscale or YCbCr file still
  // arrives as three samples a pixel, the width that `row` is sized for.
  d.out_color_space = JCS_RGB;
  static_cast<void>(jpeg_start_decompress(&d));
  f.resize(static_cast<int>(d.output_width), static_cast<int>(d.output_height), 8);
  std::vector<JSAMPLE> row(size_t(d.output_width) * 3);
  // One scanline a call; output_scanline advances with each read, so y is taken before reading.
  while (d.output_scanline < d.output_height) {
    const int y = static_cast<int>(d.output_scanline);
    JSAMPROW rows[1] = {row.data()};
    static_cast<void>(jpeg_read_scanlines(&d, rows, 1));
    for (int x = 0; x < f.width; ++x) {
      uint16_t* p = f.rowPtr(y) + 4 * x;
      p[0] = row[3 * x];
      p[1] = row[3 * x + 1];
      p[2] = row[3 * x + 2];
      p[3] = 255;
    }
  }
  static_cast<void>(jpeg_finish_decompress(&d));
  jpeg_destroy_decompress(&d);
  std::fclose(file);
  return true;
}

// On failure the error is printed and a default frame comes back; main tells this apart by a width
// of 0.
Frame readPicture(const std::string& path) {
  Frame f;
  std::string error;
  if (!vphost::readPng(path, f, error)) std::fprintf(stderr, "%s\n", error.c_str());
  return f;
}

// Over R, G and B, 8-bit peak.
double psnr(const Frame& a, const Frame& b) {
  double sum = 0;
  size_t n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const double d = double(a.rowPtr(y)[4 * x + c]) - double(b.rowPtr(y)[4 * x + c]);
        sum += d * d;
        ++n;
      }
  return 10.0 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

Frame withNoise(const Frame& clean, double sigma, unsigned seed) {
  // One engine seeded a call, drawn in row, column, channel order, so the same seed and size
  // always give the same noise. Alpha is never touched.
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, sigma);
  Frame f = clean;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      for (int c = 0; c < 3; ++c) {
        uint16_t& s = f.rowPtr(y)[4 * x + c];
        // Rounded first, then held to 0..255.
        s = static_cast<uint16_t>(std::clamp(std::lround(s + noise(rng)), 0L, 255L));
      }
  return f;
}

// The [1 2 1] / 4 kernel both ways, edges repeated, rounded.
Frame gaussian3x3(const Frame& in) {
  // The copy keeps alpha, and only R, G and B are filtered below.
  Frame out = in;
  const auto at = [&](int x, int y, int c) {
    x = std::clamp(x, 0, in.width - 1);
    y = std::clamp(y, 0, in.height - 1);
    return int(in.rowPtr(y)[4 * x + c]);
  };
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i) sum += at(x + i, y + j, c) * (2 - std::abs(i)) * (2 - std::abs(j));
        out.rowPtr(y)[4 * x + c] = static_cast<uint16_t>((sum + 8) / 16);
      }
  return out;
}

// One frame through the effect `plugin` with `settings` ("key=value:..."),
// as vphost renders it; an empty frame when anything fails.
Frame run(const std::string& plugin, const std::string& settings, const Frame& in) {
  // The plug-in is loaded and a fresh session built on every call, so no setting or cache carries
  // from one sweep entry to the next.
  vphost::AeEffect effect;
  std::string error;
  if (!effect.load(std::string(VP_PLUGIN_DIR) + "/" + plugin + ".so", error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return {};
  }
  vphost::MemorySource source({in});
  vphost::AeSession session(effect, source, {});
  Frame out;
  if (session.globalSetup() != 0 || session.paramsSetup() != 0) return {};
  // An empty string skips the loop and leaves the defaults. For the last pair, find answers npos
  // and min clamps end to the size, so at moves past the end and the loop stops. A rejected
  // setting is printed, and the render still goes ahead without it.
  for (size_t at = 0; at < settings.size();) {
    const size_t end = std::min(settings.find(':', at), settings.size());
    const std::string kv = settings.substr(at, end - at);
    const size_t eq = kv.find('=');
    if (!session.setParam(kv.substr(0, eq), kv.substr(eq + 1), error)) std::fprintf(stderr, "%s\n", error.c_str());
    at = end + 1;
  }
  // Frame 0 is rendered at 8 bits. Both set-downs run whether or not the render failed.
  if (session.sequenceSetup() != 0 || session.render(0, out, 8) != 0) out = {};
  static_cast<void>(session.sequenceSetdown());
  static_cast<void>(session.globalSetdown());
  return out;
}

void sweep(const char* plugin, const Frame& clean, const Frame& noisy, const std::vector<std::string>& settings) {
  // Starting at -1 lets any real PSNR win; on a tie the earlier setting stays best, and NaN never
  // compares greater.
  double best = -1;
  std::string bestAt;
  for (const std::string& s : settings) {
    const double p = psnr(run(plugin, s, noisy), clean);
    std::printf("    %-14s %-44s %6.2f dB\n", plugin, s.empty() ? "(defaults)" : s.c_str(), p);
    if (p > best) best = p, bestAt = s;
  }
  std::printf("    %-14s best: %-38s %6.2f dB\n", plugin, bestAt.empty() ? "(defaults)" : bestAt.c_str(), best);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DATA_DIR\n", argv[0]);
    return 2;
  }
  const std::string data = argv[1];

  const Frame flower = readPicture(data + "/jpeg/flower_crop.png");
  Frame jpeg;
  // flower_crop.png is the reference, and the JPEG is read as the picture to be cleaned.
  if (flower.width == 0 || !readJpeg(data + "/jpeg/flower_crop_q.jpg", jpeg)) return 1;
  std::printf("ae-deblock on jpeg/flower_crop_q.jpg against flower_crop.png (%dx%d)\n", jpeg.width, jpeg.height);
  // The unprocessed JPEG's own PSNR is the baseline the sweep is read against.
  std::printf("    %-14s %-44s %6.2f dB\n", "jpeg", "", psnr(jpeg, flower));
  sweep("ae-deblock", flower, jpeg,
        {"", "suppression=0.5", "suppression=0.7", "suppression=1", "suppression=0.7:ycbcr_subsample=4_4_4",
         "suppression=0.7:ycbcr_subsample=4_2_2", "processing_mode=0", "suppression=0.15"});

  for (const char* name : {"bliznaca", "riaphotographs"}) {
    const Frame clean = readPicture(data + "/photos/" + name + ".png");
    if (clean.width == 0) return 1;
    // A fixed seed makes each photo's noise repeat from run to run.
    const Frame noisy = withNoise(clean, 10.0, 2026);
    std::printf("\nphotos/%s.png (%dx%d), Gaussian noise sigma 10\n", name, clean.width, clean.height);
    std::printf("    %-14s %-44s %6.2f dB\n", "noisy", "", psnr(noisy, clean));
    std::printf("    %-14s %-44s %6.2f dB\n", "3x3 gaussian", "", psnr(gaussian3x3(noisy), clean));
    // The defaults plus 8 thresholds, each with and without max_suppression, make 17 runs.
    std::vector<std::string> wavelet = {""};
    for (const char* nt : {"4", "6", "8", "10", "12", "14", "16", "20"}) {
      wavelet.push_back(std::string("noise_threshold=") + nt);
      wavelet.push_back(std::string("noise_threshold=") + nt + ":max_suppression=1");
    }
    sweep("ae-wavelet", clean, noisy, wavelet);
    std::vector<std::string> line = {""};
    for (const char* nt : {"4", "8", "12", "16", "20"})
      for (const char* sh : {"0.5", "1"}) {
        line.push_back(std::string("noise_threshold=") + nt + ":sharpness=" + sh);
        line.push_back(std::string("noise_threshold=") + nt + ":sharpness=" + sh + ":c_threshold=" + nt);
      }
    // After 21 entries of threshold and sharpness, these add six radius and line_accent pairs at
    // the highest threshold, for 27 in all.
    for (const char* r : {"2", "3", "4"})
      for (const char* la : {"0", "1"})
        line.push_back(std::string("radius=") + r + ":line_accent=" + la +
                       ":noise_threshold=20:sharpness=1:c_threshold=20");
    sweep("ae-line-accent", clean, noisy, line);
  }
  return 0;
}
