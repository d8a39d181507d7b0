// What a single-call filter algorithm knows of its host: the accessors every
// algorithm has (render_accessors.h) and the extent it works on, the quality
// and whether the frame is interlaced. The algorithms (the Base*Render
// classes) derive from it and add their own; the render adapter
// (FCSingleCallAdapter) answers every one of them.
#pragma once

#include "render_accessors.h"

class AlgorithmHost : public RenderAccessors {
 public:
  virtual int getExtentWidth() = 0;
  virtual int getExtentHeight() = 0;
  virtual int getExtentLeft() = 0;
  virtual int getExtentTop() = 0;
  virtual bool isHighQuality() = 0;
  virtual bool interlaced() = 0;
};
