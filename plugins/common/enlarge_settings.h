// The values both enlarge plug-ins hand to the core library's 2x objects
// (kxRez2XParam, and the same values to kxRezDI2XParam), from the parameter
// values as numbers. Pure functions.
#pragma once

// The noise-reduction level of a "Luma Noise Reduction" value: 4 above 0.8, 3
// above 0.6, else 2 (compared in single precision).
int noiseReductionLevel(float lumaNoiseReduction);

// The chroma filters (spatial, temporal) of a "Color Noise Filtering" value.
struct ChromaFilters {
  int spatial = 0, temporal = 0;
};
ChromaFilters chromaFilters(int colorNoise);

struct Rez2XInputs {
  float threshold = 4;
  float lumaNoiseReduction = 0.5f;
  float temporal = 0.625f;  // "Temporal Processing"
  float sharpness = 1.25f;
  int colorNoise = 0;  // "Color Noise Filtering", whole steps
  int grain = 2;       // "Add Grain", whole steps
};

struct Rez2XSettings {
  float threshold = 0, lumaThreshold = 0, temporal = 0;
  float sharp = 1;  // both sharpening arguments, kernel and edge
  int nrLevel = 2;
  ChromaFilters chroma;
  int grain = 0;
};

Rez2XSettings rez2XSettings(const Rez2XInputs& in);
