// A processed whole frame kept by an effect for the request of its second
// field (frame n at n, its second field at n + 0.5), and the message box the
// filters draw their texts with.
#pragma once

#include <string>

#include "fx_image.h"
#include "pixel_functions.h"

class FXHB_API FCImageDataStore : public FxObject {
 public:
  // Takes over `data` (malloc'd; freed with the store). `imageBase` is the
  // first pixel in the host's channel order inside it. NULL when out of memory
  // (the buffer is then freed). The bytes are laid out for bitmaps of `depth`
  // bits a channel (8, 16, or 32 for float bitmaps, whose samples are kept
  // 16-bit) in `pixelFormat`.
  static FCImageDataStore* initWithData_imageBase_width_height_rowBytes_frame_depth_pixelFormat(
      char* data, char* imageBase, int width, int height, int rowBytes, double frame, unsigned depth,
      unsigned pixelFormat);
  // A store that does not know the layout of its bytes: it serves no bitmap.
  static FCImageDataStore* initWithData_imageBase_width_height_rowBytes_frame(char* data, char* imageBase, int width,
                                                                              int height, int rowBytes, double frame);

  // The stored frame, or the field the bitmap asks for, centred into it;
  // nothing for a bitmap the store does not fit.
  void transferToImage(FxBitmap* bitmap) const;
  // The bitmap has the depth and pixel format the stored bytes are laid out
  // for.
  bool fitsBitmap(const FxBitmap* bitmap) const;
  // The store holds a whole frame and t is its second field.
  bool isInterLaceOfImage(double t) const;
  // self when isInterLaceOfImage(t); else releases itself and answers NULL.
  FCImageDataStore* releaseIfInvalidForFrame(double t);

  double frame() const { return _frame; }

  // The whole bitmap red, the message in black centred on it.
  static void textBoxMessage_bitmap(const std::string& message, FxBitmap* bitmap);

 private:
  FCImageDataStore() = default;
  ~FCImageDataStore() override;

  char* _data = nullptr;
  char* _imageBase = nullptr;
  int _width = 0;
  int _height = 0;
  int _rowBytes = 0;
  double _frame = 0;
  unsigned _depth = 0;  // 0: unknown
  unsigned _pixelFormat = kFxPixelFormatARGB;
};
