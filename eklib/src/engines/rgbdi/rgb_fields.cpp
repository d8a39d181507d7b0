// Fields of packed RGB frames: a field is the frame seen with twice its row
// pitch, so the packed readers and writers serve it unchanged.
#include "engines/rgbdi/rgb_fields.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "image/frames/frame_conversions.h"
#include "vpp/colour.h"
#include "vpp/copy.h"

namespace {

// Field rows of a frame of `height` rows from `firstRow` on.
int fieldRows(int height, int firstRow) { return firstRow < height ? (height - firstRow + 1) / 2 : 0; }

bool usable(const void* frame, int width, int height, int firstRow, const PlanarImage<uint8_t>* img,
            const PlanarImage<uint8_t>* tmp) {
  return frame != nullptr && img != nullptr && tmp != nullptr && !img->empty() && !tmp->empty() && width >= 1 &&
         height >= 1 && firstRow >= 0 && rgbFieldPitch(width) != 0 && tmp->width >= img->width &&
         tmp->height >= img->height;
}

const uint8_t* frameRow(const uint8_t* frame, int width, int y) { return frame + int64_t(y) * 3 * width; }

}  // namespace

int rgbFieldPitch(int width) {
  const int64_t pitch = 6 * int64_t(width);
  return width < 1 || pitch > INT32_MAX ? 0 : static_cast<int>(pitch);
}

int rgbFieldToPlanar_8u(const uint8_t* frame, int width, int height, int firstRow, PlanarImage<uint8_t>* dst,
                        PlanarImage<uint8_t>* tmp) {
  if (!usable(frame, width, height, firstRow, dst, tmp)) return 0;
  int first = firstRow, rows = fieldRows(height, firstRow);
  if (rows == 0) {
    // No row of this parity inside the frame: the nearest one stands in.
    first = std::max(0, (height - 1) - ((height - 1 - firstRow) & 1));
    rows = 1;
  }
  // The reader completes the rows and columns past the field's end by
  // replicating its last row and column.
  rgbToPlanar_8u(frameRow(frame, width, first), rgbFieldPitch(width), width, rows, dst, tmp);
  return 1;
}

int weavePlanarFieldsToRGB_8u(const PlanarImage<uint8_t>* lines, const PlanarImage<uint8_t>* missing,
                              uint8_t* frame, int width, int height, int firstRow, int convert,
                              PlanarImage<uint8_t>* tmp) {
  if (!usable(frame, width, height, firstRow, lines, tmp) || missing == nullptr || missing->empty() ||
      missing->width != lines->width || missing->height != lines->height)
    return 0;
  const int pitch = rgbFieldPitch(width);
  const int w = std::min(lines->width, width);
  uint8_t* const t[3] = {tmp->p0, tmp->p1, tmp->p2};
  for (const auto& [img, row0] : {std::pair{lines, firstRow}, std::pair{missing, firstRow + 1}}) {
    const int rows = std::min(img->height, fieldRows(height, row0));
    if (rows == 0) continue;
    const vpp::Roi roi{w, rows};
    const uint8_t* const s[3] = {img->p0, img->p1, img->p2};
    if (convert != 0)
      vpp::yCbCrToRgb_8u_P3(s, img->step, t, tmp->step, roi);
    else
      for (int k = 0; k < 3; ++k) vpp::copy<uint8_t, 1>(s[k], img->step, t[k], tmp->step, roi);
    const uint8_t* const ct[3] = {tmp->p0, tmp->p1, tmp->p2};
    vpp::copyP3C3<uint8_t>(ct, tmp->step, frame + int64_t(row0) * 3 * width, pitch, roi);
  }
  return 1;
}
