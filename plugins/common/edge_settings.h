// The settings of the edge sharpeners that both plug-in families offer, from
// the parameter values as numbers (a 16.16 value divided by 65536 is exact in
// single precision): "Sharpen Edges (RGB)" and the RGB edge filter call
// ekEdgeC1 once a channel; "Sharpen, Fix Color Bleeding" and the YUV edge
// filter call ekAYCbCrEdge once. Pure functions, no host in sight.
//
// Where the twins' arithmetic differs, each family keeps its own rounding:
// the values travel as doubles into the core filters, and a last-bit change
// would alter renders of stored projects. Every such place names its policy.
#pragma once

// Whose arithmetic a settings function reproduces.
enum class SettingsArithmetic {
  kEffect,  // the After Effects effects
  kFilter,  // the FxPlug filters
};

struct RGBEdgeInputs {
  float radius = 1.25f;  // "Radius"
  float crispness = 2;
  float sharpness = 1.25f;
  float details = 10;
  float greenCrisp = 1, greenSharp = 1, blueCrisp = 1, blueSharp = 1;  // the channel adjustments
};

struct RGBEdgeChannel {
  float crisp;
  float sharp;
};

struct RGBEdgeSettings {
  float radius;   // radiusX and radiusY
  float details;  // the same for every channel
  RGBEdgeChannel channels[3];  // R, G, B
};

RGBEdgeSettings rgbEdgeSettings(const RGBEdgeInputs& in, SettingsArithmetic arithmetic);

struct ColourBleedInputs {
  float radius = 1.25f;  // "Y Radius"
  float crispness = 2;
  float sharpness = 1.25f;
  float details = 10;
  float prefilter = 0.75f;     // "Color Prefilter Radius"
  float bleedRadius = 2;       // "Color Bleeding Radius"
  float bleedThreshold = 1;    // "Color Bleeding Threshold"
};

struct ColourBleedSettings {
  float sharp, details, radius, crisp;
  float prefilter;  // prefilterX and prefilterY
  float bleedRadius;  // bleedRadiusX and bleedRadiusY
  float bleedThreshold;
};

ColourBleedSettings colourBleedSettings(const ColourBleedInputs& in, SettingsArithmetic arithmetic);
