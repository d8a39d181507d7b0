#include "BaseEnlargeRender.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDIFusion = 0.025f;
constexpr int kDIMotionCandidates = 2;

// floor(v) as a size: 0 for negative, NaN, infinite (a zoom of 0) or
// unaddressable values.
int sizeFloor(double v) {
  if (!(v > 0) || v >= 2147483647.0) return 0;
  return static_cast<int>(std::floor(v));
}

}  // namespace

EnlargeRegion enlargeRegion(int frameWidth, int frameHeight, float zoom, float heightAdjustment) {
  EnlargeRegion r;
  const double w = frameWidth, h = frameHeight;
  r.height = sizeFloor(h / (static_cast<double>(heightAdjustment) * static_cast<double>(zoom))) & ~1;
  r.width = sizeFloor(w / static_cast<double>(zoom));
  r.y = sizeFloor(std::max(0.0, (h - r.height) * 0.5)) & ~1;
  r.x = sizeFloor(std::max(0.0, (w - r.width) * 0.5));
  return r;
}

int noiseReductionLevel(float lumaNoiseReduction) {
  if (lumaNoiseReduction > 0.8f) return 4;
  if (lumaNoiseReduction > 0.6f) return 3;
  return 2;
}

ChromaFilters chromaFilters(int colorNoise) {
  switch (colorNoise) {
    case 0: return {0, 0};
    case 1: return {1, 0};
    case 2: return {2, 0};
    case 3: return {2, 1};
    default: return {2, 2};
  }
}

EnlargeSettings BaseEnlargeRender::readSettings() {
  const int d = getParameterDiff();
  EnlargeSettings s;
  const float lumaNoiseReduction = getFloatValue(d + kEnlargeLumaNoiseReduction);
  s.chroma = chromaFilters(getIntValue(d + kEnlargeColorNoise));
  s.step = paramTimeStep(getTimeStep(), getFPS());
  const float sharpness = getFloatValue(d + kEnlargeSharpness);
  s.threshold = getFloatValue(d + kEnlargeThreshold);
  s.grain = getIntValue(d + kEnlargeGrain);
  s.temporal = getFloatValue(d + kEnlargeTemporal);
  s.lumaThreshold = lumaNoiseReduction * s.threshold;
  s.sharp = 1.0f + (sharpness - 1.0f) * 0.5f;
  s.nrLevel = noiseReductionLevel(lumaNoiseReduction);
  s.diThreshold = getFloatValue(d + kEnlargeDIThreshold);
  s.diTemporal = getFloatValue(d + kEnlargeDITemporal);
  return s;
}

bool BaseEnlargeRender::render() {
  if (!conditionsValid()) return false;
  const bool deep = isDeep();
  updateOutputSize();
  const bool changed = updateFrameType();
  const int type = getFrameType();
  const EnlargeSettings s = readSettings();
  const auto isValid = reinterpret_cast<decltype(&kxObjIsValid)>(getDLLFunctionPtr("kxObjIsValid"));

  int (*proc)(ObjHandle*, void*, int32_t, void*, int, int, int) = nullptr;
  if (interlacedType(type)) {
    const auto param = reinterpret_cast<decltype(&kxRezDI2XParam)>(getDLLFunctionPtr("kxRezDI2XParam"));
    if (param == nullptr || isValid == nullptr) {
      setErrorMessage("!FUNC_kxRezDI2XParam || !FUNC_kxObjIsValid");
      return false;
    }
    dropUnlessValid(isValid, KX_ID_REZDI2X_8U + (deep ? 1 : 0), changed);
    if (getProcessingData() == nullptr && !allocKX()) return false;
    auto* handle = static_cast<ObjHandle*>(getProcessingData());
    // An object Init refused fails as its Param call would.
    if (handle == nullptr || param(handle, s.step, type == 2 ? 1 : 0, kDIMotionCandidates, s.diThreshold, kDIFusion,
                                   s.diTemporal, s.threshold, s.lumaThreshold, s.temporal, s.sharp, s.sharp,
                                   s.nrLevel, s.chroma.spatial, s.chroma.temporal, s.grain) != 0) {
      setErrorMessage("FUNC_kxRezDI2XParam error");
      return false;
    }
    proc = reinterpret_cast<decltype(&kxRezDI2XProc)>(getDLLFunctionPtr("kxRezDI2XProc"));
    if (proc == nullptr) return false;
  } else {
    const auto param = reinterpret_cast<decltype(&kxRez2XParam)>(getDLLFunctionPtr("kxRez2XParam"));
    if (param == nullptr || isValid == nullptr) {
      setErrorMessage("!FUNC_kxRez2XParam || !FUNC_kxObjIsValid");
      return false;
    }
    dropUnlessValid(isValid, KX_ID_REZ2X_8U + (deep ? 1 : 0), changed);
    if (getProcessingData() == nullptr && !allocKX()) return false;
    auto* handle = static_cast<ObjHandle*>(getProcessingData());
    if (handle == nullptr || param(handle, s.step, s.threshold, s.lumaThreshold, s.temporal, s.sharp, s.sharp,
                                   s.nrLevel, s.chroma.spatial, s.chroma.temporal, s.grain) != 0) {
      setErrorMessage("FUNC_kxRez2XParam error");
      return false;
    }
    proc = reinterpret_cast<decltype(&kxRez2XProc)>(getDLLFunctionPtr("kxRez2XProc"));
    if (proc == nullptr) {
      setErrorMessage("!FUNC_kxRez2XProc)");
      return false;
    }
  }
  // A failed frame fetch or a cancel: nothing to show, nothing to keep.
  if (proc(static_cast<ObjHandle*>(getProcessingData()), getInData(), getCurrentTime(), getOutputImagePtr(),
           getOutputRowBytes(), getOutputWidth(), getOutputHeight()) != 0)
    return false;
  complete();
  return true;
}

bool BaseEnlargeRender::allocKX() {
  const int type = getFrameType();
  const int step = getTimeStep();
  const bool deep = isDeep();
  const int width = getInputImageWidth(), height = getInputImageHeight();
  if (width < 1 || height < 1) return false;
  decltype(&kxRez2XInit) init = nullptr;
  if (interlacedType(type)) {
    init = reinterpret_cast<decltype(&kxRezDI2XInit)>(getDLLFunctionPtr("kxRezDI2XInit"));
    if (init == nullptr) {
      setErrorMessage("(!FUNC_kxRezDI2XInit)");
      return false;
    }
  } else {
    init = reinterpret_cast<decltype(&kxRez2XInit)>(getDLLFunctionPtr("kxRez2XInit"));
    if (init == nullptr) {
      setErrorMessage("(!FUNC_kxRez2XInit)");
      return false;
    }
  }
  setProcessingData(init(getAFrameProcPtr(), getProgressProcPtr(), getInData(), step, getTimeChange(), width, height,
                         deep ? 2 : 1));
  return true;
}
