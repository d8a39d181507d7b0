// What a single-call filter algorithm knows of its host: the accessors its
// render reads parameters, images and the core library through. The
// algorithms (the Base*Render classes) derive from it and add their own; the
// render adapter (FCSingleCallAdapter) answers every one of them.
#pragma once

class AlgorithmHost {
 public:
  virtual ~AlgorithmHost() = default;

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
