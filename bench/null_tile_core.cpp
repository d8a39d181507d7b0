// A stand-in core library whose three tile filters return at once, for
// timing what a filter bundle does around its export: the framework's
// frame objects and fills and the kit's tile walk and copies.
#include "vidproc.h"

#define NULL_EXPORT extern "C" __attribute__((visibility("default")))

NULL_EXPORT int mrwldn4scale_ARGBJointly(int, void*, int, int, int, int, int, int, int, void*, int, float*, float*,
                                         float*, float, int, int) {
  return 1;
}

NULL_EXPORT int mrwldnRGB_1s(int, void*, int, int, int, int, int, int, int, float*, float, float, float, float, int,
                             int, float*, float, float, float, float, float, int, int, float*) {
  return 1;
}

NULL_EXPORT int ekAYCbCrEdge(int, void*, int, int, int, double, double, double, double, double, double, double, int,
                             int, double, double, double, int) {
  return 1;
}

NULL_EXPORT int kxDeJpeg(int, void*, int, int, int, int, unsigned char, int, int, int) { return 1; }
