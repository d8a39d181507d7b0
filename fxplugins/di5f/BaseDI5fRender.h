// The five-frame deinterlacing filter's algorithm: the core library's
// deinterlace video object rebuilds each frame of an interlaced clip from
// neighbouring fields, in the field order the clip (or the user) gives.
// Knows the host only through its accessors.
#pragma once

#include "callback_algorithm_host.h"

enum DI5fParam : unsigned {
  kDI5fLowerFieldFirst = 2,
  kDI5fThreshold = 3,
  kDI5fAdvanced = 4,
  kDI5fMotionCandidates = 5,
  kDI5fBalance = 6,
};

// The values the render hands to Param, derived from the parameters.
struct DI5fSettings {
  int lowerFirst = 0;
  int candidates = 0;
  float threshold = 0, balance = 0;
  int step = 8;
};

class BaseDI5fRender : public CallbackAlgorithmHost {
 public:
  virtual bool render();
  // Creates the core object at the frame's size; false when the export is
  // missing or the frame is empty.
  virtual bool allocKX();
  virtual bool isFieldLowerFirst() = 0;

 protected:
  DI5fSettings readSettings();
};
