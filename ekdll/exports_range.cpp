// The multi-frame cleaning exports: the current one of up to seven packed RGB
// tiles cleaned in place.
#include "export.h"
#include "filters/range/sndn.h"

// The 8-bit entry takes no is16 flag; tiles, frameCount and current pass to sndn_8uRGBFn without a
// check here, so their agreement is left to that function.
VP_EXPORT int kxsndn_8uRGBFn(void** tiles, int frameCount, int current, int width, int height, int roiX, int roiY,
                             int roiWidth, int roiHeight, float* thresholds, float* radii, int iteration, int mode) {
  return guardExport(0, [&] {
    return sndn_8uRGBFn(tiles, frameCount, current, width, height, roiX, roiY, roiWidth, roiHeight, thresholds, radii,
                        iteration, mode);
  });
}

// The same arguments as the 8-bit entry with is16 in front, all handed unchanged to sndn_RGBFn.
VP_EXPORT int kxsndn_RGBFn(int is16, void** tiles, int frameCount, int current, int width, int height, int roiX,
                           int roiY, int roiWidth, int roiHeight, float* thresholds, float* radii, int iteration,
                           int mode) {
  return guardExport(0, [&] {
    return sndn_RGBFn(is16, tiles, frameCount, current, width, height, roiX, roiY, roiWidth, roiHeight, thresholds,
                      radii, iteration, mode);
  });
}
