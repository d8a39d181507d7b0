// The input frame of one render: the host bitmap at a time, or a frame of its
// own when the host's frame must be reshaped. An own buffer holds a field
// woven with the field half a frame later (when the caller gathers fields),
// float samples converted to 16-bit (0..32767), and every RGBA frame, copied
// one channel in so that the buffer's start is the ARGB view. Pointers come
// in ARGB order or in the host's own order (plugin format).
#pragma once

#include <cstdint>

#include "fx_host_api.h"
#include "fx_image.h"
#include "pixel_functions.h"

class FXHB_API NonInterlaceBitmap : public FxObject {
 public:
  // NULL (after a log line) when a host bitmap cannot be had or memory runs
  // out. A render input is used as it stands when the render is progressive.
  static NonInterlaceBitmap* initWithTemporalAPI_withInfo_atTime_gathersFields_renderInputBitmap_useSourceBitmap(
      FxTemporalImageAPI* temporalAPI, FxRenderInfo info, double time, bool gathersFields, FxImage* renderInput,
      bool useSourceBitmap);
  static NonInterlaceBitmap* initWithTemporalAPI_withInfo_atTime_gathersFields_renderInputBitmap(
      FxTemporalImageAPI* temporalAPI, FxRenderInfo info, double time, bool gathersFields, FxImage* renderInput) {
    return initWithTemporalAPI_withInfo_atTime_gathersFields_renderInputBitmap_useSourceBitmap(
        temporalAPI, info, time, gathersFields, renderInput, false);
  }

  unsigned width() const { return _width; }
  unsigned height() const { return _height; }
  unsigned rowBytes() const { return _rowBytes; }
  // Bits per channel of the samples handed out: 8 or 16.
  int depth() const { return _bytesDepth * 8; }
  bool isRGBA() const { return _isRGBA != 0; }
  int fieldOrder() const;
  // Whether the frame was woven from two fields.
  bool woven() const { return _woven; }

  unsigned char* dataPtrARGB() const;
  unsigned char* dataPtrPluginFormat() const;
  unsigned char* dataPtrARGBForPositionX_Y(unsigned x, unsigned y) const;
  unsigned char* dataPtrForPositionX_Y(unsigned x, unsigned y) const { return dataPtrARGBForPositionX_Y(x, y); }
  unsigned char* dataPtrPluginFormatForPositionX_Y(unsigned x, unsigned y) const;

 private:
  NonInterlaceBitmap() = default;
  ~NonInterlaceBitmap() override;
  bool makeOwnFrame(FxTemporalImageAPI* temporalAPI, const FxRenderInfo& info, double time, bool gathersFields,
                    bool useSourceBitmap);

  unsigned char* _dataPtr = nullptr;
  unsigned _rowBytes = 0;
  unsigned _width = 0;
  unsigned _height = 0;
  int _bytesDepth = 1;
  int _fieldOrder = 0;
  char _isRGBA = 0;
  FxBitmap* _bitmap = nullptr;
  bool _woven = false;
};
