// The compression-artefact export: shifted JPEG re-encodings averaged in place.
#include "export.h"
#include "filters/dejpeg/dejpeg.h"
#include "image/debug/trace.h"

// Every argument goes unchanged to zq_deJpeg inside guardExport; rc is kept so that the trace line
// below can record it.
VP_EXPORT int kxDeJpeg(int is16, void* data, int pixelStride, int rowStep, int width, int height,
                       unsigned char quality, int subsampling, int shiftStep, int lastFlag) {
  const int rc = guardExport(0, [&] {
    return zq_deJpeg(is16, data, pixelStride, rowStep, width, height, quality, subsampling, shiftStep, lastFlag);
  });
  // Written after the call so the record carries rc; the data pointer is printed through
  // traceAddress rather than as the pointer itself.
  static_cast<void>(traceFmt("F: kxDeJpeg", "%d %lx %d %d %d %d  %d %d %d %d  rc=%d", is16, traceAddress(data),
                             pixelStride, rowStep, width, height, quality, subsampling, shiftStep, lastFlag, rc));
  return rc;
}
