// Frame slots.
#include "pipeline/frames/frame_slots.h"

#include <cstring>

#include "vpp/colour.h"

// Invalid size or slot count leaves every field 0, an empty store where every call answers 0; mode
// is checked only in extractField.
FrameSlots::FrameSlots(int w, int h, int n, int m) {
  if (w < 1 || h < 1 || n < 1) return;
  mode = m;
  slots = n;
  width = w;
  height = h;
  halfWidth = w / 2;
  halfHeight = h / 2;
  y_.resize(static_cast<size_t>(n));
  u_.resize(static_cast<size_t>(n));
  v_.resize(static_cast<size_t>(n));
}

int FrameSlots::extractField(const Image<uint8_t>* src, int field, Image<uint8_t>* dst) const {
  if (slots == 0 || src == nullptr || dst == nullptr || src->empty() || src->width < width || src->height < height)
    return 0;
  int first = 0, rows = height, stride = 1;
  if (mode == 1 || mode == 2) {
    if (field != 0 && field != 1) return 0;
    // Mode 1 takes field 0 from even rows, mode 2 from odd rows: mode 2, field 0 starts at row 1,
    // then 3, 5.
    first = (mode == 1) == (field == 0) ? 0 : 1;
    rows = halfHeight;
    stride = 2;
  } else if (mode != 0) {
    return 0;
  }
  // A height of 1 gives halfHeight 0, so fields have no rows.
  if (rows < 1) return 0;
  // Reallocates only when size differs or dst is empty, so a reused dst keeps its buffer.
  if (dst->width != width || dst->height != rows || dst->empty()) dst->allocate(width, rows);
  for (int i = 0; i < rows; ++i) std::memcpy(dst->rowPtr(i), src->rowPtr(first + stride * i), static_cast<size_t>(width));
  return 1;
}

int FrameSlots::storeRGB(int k, const Image<uint8_t, 3>* rgb) {
  if (k < 0 || k >= slots || rgb == nullptr || rgb->empty() || rgb->width != width || rgb->height != height) return 0;
  const size_t i = static_cast<size_t>(k);
  // All three planes exist before any is stored, so a MemoryException leaves the slot null.
  if (!y_[i]) {
    auto y = std::make_unique<Image<uint8_t>>(width, height);
    auto u = std::make_unique<Image<uint8_t>>(width, height);
    auto v = std::make_unique<Image<uint8_t>>(width, height);
    y_[i] = std::move(y);
    u_[i] = std::move(u);
    v_[i] = std::move(v);
  }
  // The three planes of one slot share their size and so their step.
  uint8_t* const planes[3] = {y_[i]->data, u_[i]->data, v_[i]->data};
  (void)vpp::rgbToYuv_8u_C3P3(rgb->data, rgb->step, planes, y_[i]->step, {width, height});
  return 1;
}

const Image<uint8_t>* FrameSlots::plane(int k, int c) const {
  if (k < 0 || k >= slots || c < 0 || c > 2) return nullptr;
  const auto& p = c == 0 ? y_ : (c == 1 ? u_ : v_);
  // Null until storeRGB first fills slot k.
  return p[static_cast<size_t>(k)].get();
}
