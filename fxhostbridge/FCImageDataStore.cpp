#include "FCImageDataStore.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "BaseFCRender.h"
#include "text_box.h"

FCImageDataStore* FCImageDataStore::initWithData_imageBase_width_height_rowBytes_frame(char* data, char* imageBase,
                                                                                       int width, int height,
                                                                                       int rowBytes, double frame) {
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

FCImageDataStore::~FCImageDataStore() { std::free(_data); }

void FCImageDataStore::transferToImage(FxBitmap* bitmap) const {
  BaseFCRender::transferDataToFXBitmap(reinterpret_cast<unsigned char*>(_imageBase), _rowBytes, _width, _height,
                                       bitmap);
}

bool FCImageDataStore::isInterLaceOfImage(double t) const {
  return std::fabs(_frame - std::rint(_frame)) < 1e-4 && std::fabs(_frame + 0.5 - t) < 1e-4;
}

FCImageDataStore* FCImageDataStore::releaseIfInvalidForFrame(double t) {
  if (isInterLaceOfImage(t)) return this;
  release();
  return nullptr;
}

void FCImageDataStore::textBoxMessage_bitmap(const std::string& message, FxBitmap* bitmap) {
  drawTextBox(message, bitmap);
}
