// The RGB edge sharpener: the core library's one-channel edge sharpener run
// in place on the red, green and blue samples of the output frame (filled
// with the input), green and blue with their own crispness and sharpness
// adjustments. Knows the host only through its accessors.
#pragma once

enum RGBEdgeParam : unsigned {
  kRGBEdgeRadius = 1,
  kRGBEdgeCrispness = 2,
  kRGBEdgeSharpness = 3,
  kRGBEdgeAdvanced = 4,
  kRGBEdgeDetails = 5,
  kRGBEdgeGreenCrispAdj = 6,
  kRGBEdgeGreenSharpAdj = 7,
  kRGBEdgeBlueCrispAdj = 8,
  kRGBEdgeBlueSharpAdj = 9,
};

// The values handed to the sharpener for one channel.
struct RGBEdgeChannel {
  float crisp;
  float sharp;
};

struct RGBEdgeSettings {
  float radius;
  float details;
  RGBEdgeChannel channels[3];  // R, G, B
};

// From the parameter values: radius R, crispness C, sharpness S, details D
// and the four adjustments.
RGBEdgeSettings rgbEdgeSettings(float radius, float crispness, float sharpness, float details, float greenCrisp,
                                float greenSharp, float blueCrisp, float blueSharp);

class BaseRGBEdgeRender {
 public:
  virtual ~BaseRGBEdgeRender() = default;
  virtual bool render();

  virtual float getFloatValue(int id) = 0;
  virtual int getIntValue(int id) = 0;
  virtual bool isDeep() = 0;
  virtual bool conditionsValid() = 0;
  virtual unsigned char* allocatePtrData(unsigned long size) = 0;
  virtual void releasePtrData() = 0;
  virtual int getExtentWidth() = 0;
  virtual int getExtentHeight() = 0;
  virtual int getInputImageWidth() = 0;
  virtual int getInputImageHeight() = 0;
  virtual unsigned char* getInputImagePtr() = 0;
  virtual int getInputImageRowBytes() = 0;
  virtual int getExtentLeft() = 0;
  virtual int getExtentTop() = 0;
  virtual unsigned char* getOutputImagePtr() = 0;
  virtual int getOutputRowBytes() = 0;
  virtual void* getDLLFunctionPtr(const char* name) = 0;
  virtual void setErrorMessage(const char* text) = 0;
  virtual bool isHighQuality() = 0;
  virtual bool progress(int done, int total) = 0;
  virtual void checkForChanges() = 0;
  virtual bool interlaced() = 0;
};
