// What the multi-frame effects' measurements share: the city frames mirrored
// out to any size and extended in time, with seeded Gaussian noise of their
// own on every frame, and one of the effects run through the host library in
// this process.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ae_session.h"
#include "frame.h"
#include "png_io.h"
#include "world.h"

namespace vpbench {

constexpr int kCityFrames = 9;

inline std::vector<vphost::Frame> cityFrames() {
  std::vector<vphost::Frame> frames;
  for (int i = 0; i < kCityFrames; ++i) {
    vphost::Frame f;
    std::string error;
    const std::string path = std::string(VP_BENCH_DATA_DIR) + "/city_0" + std::to_string(30 + i) + ".png";
    if (!vphost::readPng(path, f, error)) return {};
    frames.push_back(std::move(f));
  }
  return frames;
}

// `count` frames going back and forth over the given ones (0, 1, .., n-1,
// n-2, .., 1, 0, 1, ..): a longer clip of the same smooth motion.
inline std::vector<vphost::Frame> backAndForth(const std::vector<vphost::Frame>& frames, int count) {
  std::vector<vphost::Frame> out;
  const int n = static_cast<int>(frames.size());
  const int period = std::max(1, 2 * n - 2);
  for (int i = 0; n > 0 && i < count; ++i) {
    const int k = i % period;
    out.push_back(frames[static_cast<size_t>(k < n ? k : period - k)]);
  }
  return out;
}

// The frames mirrored out (or cut) to width x height.
inline std::vector<vphost::Frame> mirrored(const std::vector<vphost::Frame>& frames, int width, int height) {
  auto fold = [](int v, int n) {
    const int period = 2 * n;
    v %= period;
    return v < n ? v : period - 1 - v;
  };
  std::vector<vphost::Frame> out;
  for (const vphost::Frame& f : frames) {
    vphost::Frame m;
    m.resize(width, height, f.bits);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        std::copy_n(f.rowPtr(fold(y, f.height)) + 4 * fold(x, f.width), 4, m.rowPtr(y) + 4 * x);
    out.push_back(std::move(m));
  }
  return out;
}

// Gaussian noise of standard deviation sigma on R, G, B of every frame, each
// frame with its own draw, rounded and held to 0..255.
inline std::vector<vphost::Frame> noisy(std::vector<vphost::Frame> frames, double sigma, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> gauss(0.0, sigma);
  for (vphost::Frame& f : frames)
    for (size_t i = 0; i < f.rgba.size(); ++i)
      if (i % 4 != 3) f.rgba[i] = static_cast<uint16_t>(std::clamp(std::lround(f.rgba[i] + gauss(rng)), 0L, 255L));
  return frames;
}

// PSNR of R, G, B of an 8-bit frame against a reference.
inline double psnr(const vphost::Frame& a, const vphost::Frame& ref) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i)
    if (i % 4 != 3) {
      const double d = double(a.rgba[i]) - double(ref.rgba[i]);
      sum += d * d;
      ++n;
    }
  return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(n) / sum);
}

// One effect in a host session of this process over frames in memory.
class EffectRun {
 public:
  EffectRun(const std::string& plugin, std::vector<vphost::Frame> frames, bool deep = false)
      : source_(std::move(frames)) {
    std::string error;
    ok_ = effect_.load(std::string(VP_PLUGIN_DIR) + "/" + plugin + ".so", error);
    if (!ok_) return;
    vphost::AeOptions o;
    o.deep = deep;
    session_ = std::make_unique<vphost::AeSession>(effect_, source_, o);
    ok_ = session_->globalSetup() == 0 && session_->paramsSetup() == 0;
  }
  bool ok() const { return ok_; }
  bool set(const std::string& key, const std::string& value) {
    std::string error;
    return session_->setParam(key, value, error);
  }
  // Output frame n into `out` as vphost renders it (frame set-up, render,
  // frame set-down).
  PF_Err render(int n, vphost::World& out) { return session_->render(n, out); }

 private:
  vphost::MemorySource source_;
  vphost::AeEffect effect_;
  std::unique_ptr<vphost::AeSession> session_;
  bool ok_ = false;
};

}  // namespace vpbench
