#include "enlarge_settings.h"

int noiseReductionLevel(float lumaNoiseReduction) {
  // Stronger luma noise reduction selects a higher level of the core's noise
  // reduction: 2, 3 and 4 over the slider's 0..1.
  if (lumaNoiseReduction > 0.8f) return 4;
  if (lumaNoiseReduction > 0.6f) return 3;
  return 2;
}

ChromaFilters chromaFilters(int colorNoise) {
  // Each step of "Color Noise Filtering" adds filtering: spatial first (1,
  // then 2), then temporal; a value beyond the slider gets both at 2.
  switch (colorNoise) {
    case 0: return {0, 0};
    case 1: return {1, 0};
    case 2: return {2, 0};
    case 3: return {2, 1};
    default: return {2, 2};
  }
}

Rez2XSettings rez2XSettings(const Rez2XInputs& in) {
  Rez2XSettings s;
  s.threshold = in.threshold;
  // The luma threshold is the noise threshold scaled by how much of the luma
  // noise is to go.
  s.lumaThreshold = in.lumaNoiseReduction * in.threshold;
  s.temporal = in.temporal;
  // The slider's 1..5 becomes 1..3: half of the sharpening beyond 1.
  s.sharp = 1.0f + (in.sharpness - 1.0f) * 0.5f;
  s.nrLevel = noiseReductionLevel(in.lumaNoiseReduction);
  s.chroma = chromaFilters(in.colorNoise);
  s.grain = in.grain;
  return s;
}
