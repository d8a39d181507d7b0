// Denoising quality of the three multi-frame effects: the nine city frames
// with Gaussian noise of sigma 10 (a draw of its own on every frame), frame 4
// rendered through the host library at the defaults and over a small grid of
// settings, PSNR (R, G, B) against the clean frame, beside the noisy frame
// and a 3x3 Gaussian of it.
//
//   quality_multiframe [seed]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "multiframe_clip.h"

namespace {

constexpr int kFrame = 4;

// [1 2 1] x [1 2 1] / 16, edges repeated, rounded to nearest.
vphost::Frame gaussian3x3(const vphost::Frame& f) {
  vphost::Frame out = f;
  const int taps[3] = {1, 2, 1};
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int sy = std::clamp(y + dy, 0, f.height - 1), sx = std::clamp(x + dx, 0, f.width - 1);
            sum += taps[dy + 1] * taps[dx + 1] * f.rowPtr(sy)[4 * sx + c];
          }
        out.rowPtr(y)[4 * x + c] = static_cast<uint16_t>((sum + 8) / 16);
      }
  return out;
}

using Settings = std::vector<std::pair<std::string, std::string>>;

// PSNR of frame 4 of the effect with the settings; a negative value when the
// render failed.
double run(const char* plugin, const std::vector<vphost::Frame>& noisy, const vphost::Frame& clean,
           const Settings& settings) {
  vpbench::EffectRun r(plugin, noisy);
  if (!r.ok()) return -1;
  for (const auto& [k, v] : settings)
    if (!r.set(k, v)) return -2;
  vphost::World out;
  if (r.render(kFrame, out) != 0) return -3;
  vphost::Frame f;
  vphost::worldToFrame(out.def(), f, 8);
  return vpbench::psnr(f, clean);
}

std::string text(const Settings& s) {
  std::string t;
  for (const auto& [k, v] : s) t += (t.empty() ? "" : ":") + k + "=" + v;
  return t.empty() ? "defaults" : t;
}

// All combinations of the values of each key.
std::vector<Settings> grid(const std::vector<std::pair<std::string, std::vector<std::string>>>& axes) {
  std::vector<Settings> all{{}};
  for (const auto& [key, values] : axes) {
    std::vector<Settings> next;
    for (const Settings& s : all)
      for (const std::string& v : values) {
        Settings t = s;
        t.emplace_back(key, v);
        next.push_back(t);
      }
    all = next;
  }
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t seed = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1;
  const std::vector<vphost::Frame> clean = vpbench::cityFrames();
  if (clean.empty()) {
    std::fprintf(stderr, "cannot read the city frames\n");
    return 1;
  }
  const std::vector<vphost::Frame> noisy = vpbench::noisy(clean, 10.0, seed);
  std::printf("city frames 352x224, frame %d, Gaussian noise sigma 10, seed %u\n", kFrame, seed);
  std::printf("%-22s %7.2f dB\n", "noisy", vpbench::psnr(noisy[kFrame], clean[kFrame]));
  std::printf("%-22s %7.2f dB\n", "3x3 Gaussian", vpbench::psnr(gaussian3x3(noisy[kFrame]), clean[kFrame]));

  struct Effect {
    const char* plugin;
    std::vector<std::pair<std::string, std::vector<std::string>>> axes;
  };
  const Effect effects[] = {
      {"ae-denoise-enhance",
       {{"threshold", {"6", "10", "15", "20"}},
        {"sharpness", {"1", "1.5"}},
        {"filtering_strength", {"2", "3", "4"}},
        {"spatial_temporal_balance", {"0.625", "0.9"}}}},
      {"ae-clean-yc",
       {{"threshold", {"4", "8", "12", "16", "20", "24", "30"}},
        {"use_frames", {"3", "4"}},
        {"iterations", {"1", "2"}},
        {"radius", {"2.5", "4"}}}},
      {"ae-clean-rgb",
       {{"threshold", {"4", "8", "12", "16", "20", "24", "30"}},
        {"use_frames", {"3", "4"}},
        {"iterations", {"1", "2"}},
        {"radius", {"2.5", "4"}}}},
  };
  for (const Effect& e : effects) {
    const double defaults = run(e.plugin, noisy, clean[kFrame], {});
    double best = defaults;
    Settings bestSettings;
    for (const Settings& s : grid(e.axes))
      if (const double p = run(e.plugin, noisy, clean[kFrame], s); p > best) {
        best = p;
        bestSettings = s;
      }
    std::printf("%-22s %7.2f dB at defaults, %7.2f dB at %s\n", e.plugin, defaults, best, text(bestSettings).c_str());
  }
  return 0;
}
