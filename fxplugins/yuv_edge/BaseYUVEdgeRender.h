// The YUV edge sharpener: the output frame (filled with the input) converted
// to AYCbCr in place, its luma sharpened and its colour bleeding corrected by
// the core library, and converted back; the preview modes stop before the way
// back ("Processed YC") or before the sharpening ("Original YC").
#pragma once

enum YUVEdgeParam : unsigned {
  kYUVEdgeYRadius = 1,
  kYUVEdgeCrispness = 2,
  kYUVEdgeSharpness = 3,
  kYUVEdgeBleedRadius = 4,
  kYUVEdgeAdvanced = 5,
  kYUVEdgeDetails = 6,
  kYUVEdgeBleedThreshold = 7,
  kYUVEdgePrefilterRadius = 8,
  kYUVEdgeShiftX = 9,
  kYUVEdgeShiftY = 10,
  kYUVEdgePreviewMode = 11,
};

enum YUVEdgePreview { kYUVEdgeFinalRGB = 0, kYUVEdgeProcessedYC = 1, kYUVEdgeOriginalYC = 2 };

struct YUVEdgeSettings {
  float sharp, details, radius, crisp, prefilter, bleedRadius, bleedThreshold;
};

// From the parameter values: Y radius R, crispness C, sharpness S, details D,
// prefilter radius P, bleeding radius B and threshold T.
YUVEdgeSettings yuvEdgeSettings(float radius, float crispness, float sharpness, float details, float prefilter,
                                float bleedRadius, float bleedThreshold);

class BaseYUVEdgeRender {
 public:
  virtual ~BaseYUVEdgeRender() = default;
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
  virtual int getOutputImageHeight() = 0;
  virtual int getOutputImageWidth() = 0;
  virtual int getOutputRowBytes() = 0;
  virtual void* getDLLFunctionPtr(const char* name) = 0;
  virtual void setErrorMessage(const char* text) = 0;
  virtual bool isHighQuality() = 0;
  virtual bool progress(int done, int total) = 0;
  virtual void checkForChanges() = 0;
  virtual bool interlaced() = 0;
};
