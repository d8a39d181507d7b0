// The colour-conversion exports: host frames between ARGB and AYCbCr, in place.
#include "export.h"
#include "image/colour/colour_space.h"

VP_EXPORT int ekAYCbCr2ARGB(int mode, void* data, int rowBytes, int width, int height) {
  return guardExport(0, [&] { return ayCbCr2Argb(mode, data, rowBytes, width, height); });
}

VP_EXPORT int ekARGB2AYCbCr(int mode, void* data, int rowBytes, int width, int height) {
  return guardExport(0, [&] { return argb2AyCbCr(mode, data, rowBytes, width, height); });
}
