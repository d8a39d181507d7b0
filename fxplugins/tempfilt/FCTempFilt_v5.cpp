// The temporal filter bundle (fx-tempfilt): the effect class and its render
// adapter around BaseTempFilt_v5Render, which fetches the eight neighbouring
// frames through the host's temporal image interface.
#include <cmath>

#include "BaseTempFilt_v5Render.h"
#include "multiframe_effect.h"

namespace {

// Balance and original pixel weight go into the filter's values. A balance below the temporal
// minimum also makes the render spatial only.
constexpr FxParamSpec kParams[] = {
    floatSlider(kTempFiltThreshold, "Threshold", 6, 0.5, 20),
    floatSlider(kTempFiltSharpness, "Sharpness", 1.5, 1, 5),
    subGroup(kTempFiltAdvanced, "ADVANCED"),
    floatSlider(kTempFiltStrength, "Filtering Strength", 2, 1, 4),
    floatSlider(kTempFiltBalance, "Spatial-Temporal Balance", 0.625, 0, 1),
    floatSlider(kTempFiltOriginalWeight, "Original Pixel Weight", 0.08, 0.01, 1),
    floatSlider(kTempFiltChromaWeight, "C Channel Weight", 1, 0, 4),
    endSubGroup(),
};

}  // namespace

class FCTempFilt_v5Render final : public FCMultiFrameAdapter<BaseTempFilt_v5Render> {
 public:
  using FCMultiFrameAdapter::FCMultiFrameAdapter;

  // The framework's checks come first, then both host interfaces are checked before any work, so a
  // failing render names the one that is missing.
  bool conditionsValid() override {
    if (!fc_.conditionsValid()) return false;
    if (hostAPI<FxTemporalImageAPI>() == nullptr) {
      setErrorMessage("Could not load 'FxTemporalImageAPI'");
      return false;
    }
    if (hostAPI<FxTimingAPI>() == nullptr) {
      setErrorMessage("Could not load 'FxTimingAPI'");
      return false;
    }
    return true;
  }
  int getExtentRight() override { return getExtentWidth(); }
  int getExtentBottom() override { return getExtentHeight(); }
  // The render time is truncated to a whole frame: 12.7 gives 12.
  int getCurrentTime() override { return static_cast<int>(std::trunc(renderTime())); }
  // Neighbours are taken one frame apart.
  int getTimeStep() override { return 1; }
  // Without the timing interface the length is 0 and a message is recorded.
  int getTotalTime() override {
    const std::optional<double> d = inputDuration();
    if (!d) {
      setErrorMessage("Could not load 'FxTimingAPI'");
      return 0;
    }
    return static_cast<int>(std::trunc(*d));
  }

  bool getDataPtrsAndRowBytes(TempFiltFrames& table, bool spatialOnly) override {
    FxTemporalImageAPI* temporal = hostAPI<FxTemporalImageAPI>();
    if (temporal == nullptr) {
      setErrorMessage("Could not load 'FxTemporalImageAPI'");
      return false;
    }
    // Every entry first points at the rendered frame, so a spatial-only render hands the filter
    // nine copies of it.
    for (int i = 0; i < kNineFrames; ++i)
      table.set(i, getInputImagePtr(), getInputImageWidth(), getInputImageHeight(), getInputImageRowBytes());
    if (spatialOnly) return true;
    const int t = getCurrentTime();
    // Each frame is fetched in kNeighbourOrder into the next slot. That slot is then the last one
    // filled, and nineFrameIndex places it at its entry in time order.
    for (const int k : kNeighbourOrder) {
      if (!loadFrame(temporal, static_cast<double>(neighbourTime(t, k, getTimeStep())))) {
        // A failed fetch releases the frames already held before it reports.
        deallocateImagesAndData();
        setErrorMessage("Could not load 'NonInterlaceBitmap'");
        return false;
      }
      const NonInterlaceBitmap* f = frames_.at(frames_.count() - 1);
      table.set(nineFrameIndex(k), f->dataPtrARGB(), static_cast<int>(f->width()), static_cast<int>(f->height()),
                static_cast<int>(f->rowBytes()));
    }
    return true;
  }
  // Releases the fetched neighbours, after which the table's pointers into them must not be used.
  void deallocateImagesAndData() override { frames_.release(); }
};

class FCTempFilt_v5 final : public FCMultiFrameEffect<FCTempFilt_v5Render> {
 protected:
  std::span<const FxParamSpec> parameterSpecs() const override { return kParams; }
  bool hasPixelIndependentKey() const override { return false; }
};

FX_PLUG_BUNDLE(FCTempFilt_v5, "Temporal Filter")
