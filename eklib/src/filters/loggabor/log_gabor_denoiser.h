// Frequency-domain denoiser of 8-bit grey pictures. A picture is split into a
// smooth part and a detail part; the detail is cut into overlapping 128 x 128
// blocks, each block's spectrum passes through a bank of log-Gabor filters
// (scales x orientations), and each band response is shrunk by a soft
// threshold that keeps its phase. Noise levels per band come from magnitude
// histograms over the blocks of an analysed picture, read at a fraction.
//
// Usual order: construct; loadAndAnalyse a picture; set fractions, gains and
// clamps through setState; loadAndFilter each picture and read `output`.
// One object serves one thread at a time. Allocation failures throw
// MemoryException.
#pragma once

#include <cstdint>
#include <vector>

#include "image/core/image.h"

// The record setState and getState exchange; every group has room for eight
// bands, of which the first scaleCount are copied. histograms points at
// caller-owned arrays of 256 counts (copied, never kept; NULL entries are
// skipped).
struct DenoiserState {
  float fraction[8];
  float gain[8];
  float lowClamp[8];
  float highClamp[8];
  int32_t blocksAnalysed;
  float noiseLevel[8];
  float histScale[8];
  uint32_t* histograms[8];
  int32_t impulseMode;
};

class LogGaborDenoiser {
 public:
  // orientationCount is clamped into 4..12.
  explicit LogGaborDenoiser(int orientationCount);
  LogGaborDenoiser(const LogGaborDenoiser&) = delete;
  LogGaborDenoiser& operator=(const LogGaborDenoiser&) = delete;

  [[nodiscard]] int load(const Image<uint8_t>& picture);
  [[nodiscard]] int analyse();
  [[nodiscard]] int loadAndAnalyse(const Image<uint8_t>& picture);
  // 0 before any load (or after an empty picture), else 1.
  [[nodiscard]] int filter();
  [[nodiscard]] int loadAndFilter(const Image<uint8_t>& picture);
  [[nodiscard]] int setState(const DenoiserState& state);
  [[nodiscard]] int getState(DenoiserState& state) const;
  // 0 when nothing has been analysed (levels kept), else 1.
  [[nodiscard]] int updateNoiseLevels();
  void setFractions(const float* values);
  [[nodiscard]] int resetStatistics();
  void resize(int width, int height);
  void analyseBlock(Size extent);
  void filterBlock();
  void buildResponses();

  static constexpr int kMaxScales = 8;

  int impulseMode = 0;
  int smoothMode = 6;
  int blockHeight = 128;
  int blockWidth = 128;
  int scaleCount = 4;
  int orientationCount = 4;
  double waveScale = 2.75;
  double minWavelength = 2.0;
  double bandwidthRatio = 0.55;
  double angularSpreadRatio = 1.6;
  double responseGain = 0.8630713826833621;
  std::vector<Image<float>> responses;
  Image<float> residual23;
  Image<float> residual3;
  Image<float> smooth;
  Image<float> detail;
  Image<float> output;
  Image<Complex32f> blockComplex;
  Image<float> blockAccum;
  Image<Complex32f> spectrum;
  Image<Complex32f> bandSpectrum;
  Image<float> blockMagnitude;
  Image<float> blockFactor;
  // Shrunk bands: firstBand <= b < lastBand, both clamped to 0..scaleCount
  // where they are used.
  int lastBand = 4;
  int firstBand = 0;
  float fraction[kMaxScales] = {};
  float gain[kMaxScales] = {1, 1, 1, 1, 1, 1, 1, 1};
  float lowClamp[kMaxScales] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
  float highClamp[kMaxScales] = {1, 1, 1, 1, 1, 1, 1, 1};
  int blocksAnalysed = 0;
  float noiseLevel[kMaxScales] = {};
  uint32_t histograms[kMaxScales][256] = {};
  float histScale[8] = {16, 24, 64, 256, 512, 512, 512, 512};
  Image<uint8_t> histBlock;

 private:
  void forward();
  void inverse(const Image<Complex32f>& src);
  bool loaded_ = false;
};
