// What the end-to-end tests of the FxPlug filters share: the bitmap formats
// vphost hands a filter, a reference's work on a frame in a host bitmap of
// such a format, the text box a render draws, and a bundle's filter made for
// a host of the tests in this process.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap_frames.h"
#include "fx_filter.h"
#include "fx_session.h"
#include "pixel_functions.h"
#include "plugin_folder.h"
#include "png_io.h"
#include "text_box.h"

namespace e2e {

// A bitmap format as vphost's -fx_format and -fx_depth name it.
struct FxFormat {
  const char* name;
  const char* fxFormat;
  const char* fxDepth;
  int bits;  // of the output files
};

inline const FxFormat kFxFormats[] = {{"argb8", "argb", "8", 8},          {"rgba8", "rgba", "8", 8},
                                      {"argb16", "argb", "16", 16},       {"rgba16", "rgba", "16", 16},
                                      {"argbfloat", "argb", "float", 16}, {"rgbafloat", "rgba", "float", 16}};

// The bitmaps' channel order and depth (32: float) the format names.
inline vphost::BitmapFormat bitmapFormatOf(const FxFormat& fmt) {
  const std::string depth = fmt.fxDepth;
  return {std::string(fmt.fxFormat) == "rgba" ? kFxPixelFormatRGBA : kFxPixelFormatARGB,
          depth == "float" ? 32u : depth == "16" ? 16u : 8u};
}

// What `apply` (void(uint8_t* argb, int rowBytes, bool is16), working in
// place on an ARGB image of in's size) makes of `in` in a host bitmap of the
// format: a float bitmap goes through the framework's own 16-bit frame and
// back.
template <class Apply>
vphost::Frame filteredInHostBitmap(const vphost::Frame& in, const FxFormat& fmt, Apply&& apply) {
  using vphost::FrameBuffer;
  const unsigned depth = bitmapFormatOf(fmt).depth;
  FxRef<FrameBuffer> host =
      FxRef<FrameBuffer>::adopt(FrameBuffer::create(in.width, in.height, {kFxPixelFormatARGB, depth}));
  vphost::frameToBuffer(in, *host);
  const int rowBytes = static_cast<int>(host->rowBytes());
  if (depth != 32) {
    apply(host->row(0), rowBytes, depth == 16);
  } else {
    FxRef<FrameBuffer> work =
        FxRef<FrameBuffer>::adopt(FrameBuffer::create(in.width, in.height, {kFxPixelFormatARGB, 16}));
    BitmapFloat32ToInt16(reinterpret_cast<const float*>(host->row(0)), rowBytes,
                         reinterpret_cast<short*>(work->row(0)), static_cast<int>(work->rowBytes()),
                         static_cast<unsigned>(in.width), static_cast<unsigned>(in.height));
    apply(work->row(0), static_cast<int>(work->rowBytes()), true);
    BitmapInt16ToFloat32(reinterpret_cast<const unsigned short*>(work->row(0)), static_cast<int>(work->rowBytes()),
                         reinterpret_cast<float*>(host->row(0)), rowBytes, static_cast<unsigned>(in.width),
                         static_cast<unsigned>(in.height));
  }
  vphost::Frame out;
  vphost::bufferToFrame(*host, out, fmt.bits);
  return out;
}

// The box a render draws into an 8-bit frame: into the whole frame, or into
// each field.
inline vphost::Frame messageFrame(const std::string& text, int width, int height, bool fields = false) {
  using vphost::FrameBuffer;
  FxRef<FrameBuffer> b = FxRef<FrameBuffer>::adopt(FrameBuffer::create(width, height, {kFxPixelFormatARGB, 8}));
  for (const unsigned field : fields ? std::vector<unsigned>{kFxFieldUpper, kFxFieldLower}
                                     : std::vector<unsigned>{kFxFieldNone}) {
    FxRef<FxBitmap> target =
        FxRef<FxBitmap>::adopt(b->bitmap(fields ? kFxFieldOrderUpperFirst : kFxFieldOrderProgressive, field));
    drawTextBox(text, target.get());
  }
  vphost::Frame out;
  vphost::bufferToFrame(*b, out, 8);
  return out;
}

// A parameter as a bundle declares it to the host; stored projects refer to
// its id. A popup counts its entries from 0 (min 0, max the last entry, step
// 1), a toggle runs 0..1 in steps of 1; a group has no value.
struct ExpectedParam {
  vphost::FxParam::Kind kind;
  unsigned id;
  const char* name;
  double dephault, min, max, delta;
};

// The parameters a session was told of, in order, equal `want`.
inline void expectParameters(vphost::FxSession& session, const std::vector<ExpectedParam>& want,
                             const std::string& bundle) {
  using Kind = vphost::FxParam::Kind;
  ASSERT_EQ(session.params().size(), want.size()) << bundle;
  for (size_t i = 0; i < want.size(); ++i) {
    const vphost::FxParam& got = session.params()[i];
    const ExpectedParam& w = want[i];
    EXPECT_EQ(got.kind, w.kind) << bundle << " " << i;
    EXPECT_EQ(got.id, w.id) << bundle << " " << i;
    EXPECT_EQ(got.name, w.name) << bundle << " " << i;
    if (w.kind == Kind::kGroupStart || w.kind == Kind::kGroupEnd) continue;
    EXPECT_EQ(got.dephault, w.dephault) << bundle << " " << w.name;
    EXPECT_EQ(got.min, w.min) << bundle << " " << w.name;
    EXPECT_EQ(got.max, w.max) << bundle << " " << w.name;
    EXPECT_EQ(got.delta, w.delta) << bundle << " " << w.name;
  }
}

// The filter of a bundle of the build (its name without ".so") made for
// `host`; null when the bundle or its factory cannot be had.
class HostedFilter {
 public:
  HostedFilter(const char* bundle, FxHostAPIManager* host)
      : module_(::dlopen((std::string(VP_PLUGIN_DIR) + "/" + bundle + ".so").c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (module_ == nullptr) return;
    const auto factory = reinterpret_cast<FxPlugFactory>(::dlsym(module_, FX_PLUG_FACTORY_NAME));
    if (factory != nullptr) filter_ = factory(host);
  }
  ~HostedFilter() {
    release();
    if (module_ != nullptr) ::dlclose(module_);
  }
  HostedFilter(const HostedFilter&) = delete;
  HostedFilter& operator=(const HostedFilter&) = delete;
  FxFilter* filter() const { return filter_; }
  // Lets the filter go before the bundle does.
  void release() {
    if (filter_ != nullptr) filter_->release();
    filter_ = nullptr;
  }

 private:
  void* module_;
  FxFilter* filter_ = nullptr;
};

}  // namespace e2e
