/*
 * Keeps a malloc'd pixel buffer of one processed frame, together with its size, row pitch, frame
 * time and layout. It can tell whether a requested time is the second field of that frame. It
 * copies the buffer into a host bitmap only when the bitmap's depth and pixel format match the
 * stored layout. The long factory fills in the layout after the short one has taken over the
 * buffer. The short one leaves depth at 0, which makes fitsBitmap false. releaseIfInvalidForFrame
 * drops the store for any other time.
 */
#include "FCImageDataStore.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "BaseFCRender.h"
#include "text_box.h"

FCImageDataStore* FCImageDataStore::initWithData_imageBase_width_height_rowBytes_frame_depth_pixelFormat(
    char* data, char* imageBase, int width, int height, int rowBytes, double frame, unsigned depth,
    unsigned pixelFormat) {
  // On allocation failure the short factory has already freed `data` and answered NULL, so this
  // only adds the layout to a store that exists.
  FCImageDataStore* s = initWithData_imageBase_width_height_rowBytes_frame(data, imageBase, width, height, rowBytes,
                                                                           frame);
  if (s != nullptr) {
    s->_depth = depth;
    s->_pixelFormat = pixelFormat;
  }
  return s;
}

FCImageDataStore* FCImageDataStore::initWithData_imageBase_width_height_rowBytes_frame(char* data, char* imageBase,
                                                                                       int width, int height,
                                                                                       int rowBytes, double frame) {
  // nothrow new makes out-of-memory answer NULL instead of throwing. The buffer is freed here
  // because ownership passed in with the call.
  FCImageDataStore* s = new (std::nothrow) FCImageDataStore();
  if (s == nullptr) {
    std::free(data);
    return nullptr;
  }
  s->_data = data;
  s->_imageBase = imageBase;
  s->_width = width;
  s->_height = height;
  s->_rowBytes = rowBytes;
  s->_frame = frame;
  return s;
}

// Only `_data` is freed; `_imageBase` is not freed on its own.
FCImageDataStore::~FCImageDataStore() { std::free(_data); }

void FCImageDataStore::transferToImage(FxBitmap* bitmap) const {
  // Another depth reads the rows with another sample size, past the
  // buffer's end when it is larger; another order swaps the channels.
  if (!fitsBitmap(bitmap)) return;
  BaseFCRender::transferDataToFXBitmap(reinterpret_cast<unsigned char*>(_imageBase), _rowBytes, _width, _height,
                                       bitmap);
}

bool FCImageDataStore::fitsBitmap(const FxBitmap* bitmap) const {
  return bitmap != nullptr && _depth != 0 && bitmap->depth() == _depth &&
         bitmap->imageInfo().pixelFormat == _pixelFormat;
}

bool FCImageDataStore::isInterLaceOfImage(double t) const {
  // The stored frame must sit within 1e-4 of a whole number and t must be half a frame past it.
  // For frame 12.0 and t 12.5 this is true. Frame 12.5 fails whatever t is, and t 13.0 fails the
  // second test.
  return std::fabs(_frame - std::rint(_frame)) < 1e-4 && std::fabs(_frame + 0.5 - t) < 1e-4;
}

FCImageDataStore* FCImageDataStore::releaseIfInvalidForFrame(double t) {
  if (isInterLaceOfImage(t)) return this;
  // The caller swaps its pointer for the NULL answer, because the store has released itself.
  release();
  return nullptr;
}

void FCImageDataStore::textBoxMessage_bitmap(const std::string& message, FxBitmap* bitmap) {
  drawTextBox(message, bitmap);
}
