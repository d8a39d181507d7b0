/*
 * Runs the core enlarging objects: the 2X upscaler for progressive frame types and a
 * deinterlace-then-2X variant for interlaced ones. Each render sizes the output and notes a change
 * of frame type. It then reads the settings, keeps or recreates the core object held as processing
 * data, configures it through the family's Param export and runs its Proc on the frame.
 * enlargeRegion gives the centred source region that a zoom maps onto the whole frame.
 */
#include "BaseEnlargeRender.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDIFusion = 0.025f;
constexpr int kDIMotionCandidates = 2;

// floor(v) as a size: 0 for negative, NaN, infinite (a zoom of 0) or
// unaddressable values.
int sizeFloor(double v) {
  // The negated comparison also rejects NaN, and the upper bound keeps the cast to int from
  // overflowing.
  if (!(v > 0) || v >= 2147483647.0) return 0;
  return static_cast<int>(std::floor(v));
}

}  // namespace

EnlargeRegion enlargeRegion(int frameWidth, int frameHeight, float zoom, float heightAdjustment) {
  EnlargeRegion r;
  const double w = frameWidth, h = frameHeight;
  // The height is divided by zoom times heightAdjustment and cleared to even. For example, 1080 at
  // zoom 1.6 and adjustment 1 gives 675, which becomes 674.
  r.height = sizeFloor(h / (static_cast<double>(heightAdjustment) * static_cast<double>(zoom))) & ~1;
  r.width = sizeFloor(w / static_cast<double>(zoom));
  // The top is centred and also made even, so the region starts on an even row: (1080 - 674) / 2 =
  // 203, which becomes 202.
  r.y = sizeFloor(std::max(0.0, (h - r.height) * 0.5)) & ~1;
  // x is centred without being made even. For example, 1920 at zoom 1.6 gives a width of 1200 and
  // an x of 360.
  r.x = sizeFloor(std::max(0.0, (w - r.width) * 0.5));
  return r;
}

EnlargeSettings BaseEnlargeRender::readSettings() {
  const int d = getParameterDiff();
  Rez2XInputs in;
  in.lumaNoiseReduction = getFloatValue(d + kEnlargeLumaNoiseReduction);
  in.colorNoise = getIntValue(d + kEnlargeColorNoise);
  EnlargeSettings s;
  s.step = paramTimeStep(getTimeStep(), getFPS());
  in.sharpness = getFloatValue(d + kEnlargeSharpness);
  in.threshold = getFloatValue(d + kEnlargeThreshold);
  in.grain = getIntValue(d + kEnlargeGrain);
  in.temporal = getFloatValue(d + kEnlargeTemporal);
  // Assigns only the Rez2XSettings part of s, derived from the gathered inputs. The deinterlace
  // fields are set after this.
  static_cast<Rez2XSettings&>(s) = rez2XSettings(in);
  s.diThreshold = getFloatValue(d + kEnlargeDIThreshold);
  s.diTemporal = getFloatValue(d + kEnlargeDITemporal);
  return s;
}

namespace {

// The exports and texts of one object family.
struct EnlargeFamily {
  const char* param;
  const char* proc;
  const char* missingParam;
  const char* paramError;
  const char* missingProc;  // nullptr: the framework's text stays
  int id8;                  // the 8-bit object's id; +1 for 16-bit samples
};

constexpr EnlargeFamily k2X{"kxRez2XParam", "kxRez2XProc", "!FUNC_kxRez2XParam || !FUNC_kxObjIsValid",
                            "FUNC_kxRez2XParam error", "!FUNC_kxRez2XProc)", KX_ID_REZ2X_8U};
constexpr EnlargeFamily kDeinterlaceThen2X{"kxRezDI2XParam", "kxRezDI2XProc",
                                           "!FUNC_kxRezDI2XParam || !FUNC_kxObjIsValid", "FUNC_kxRezDI2XParam error",
                                           nullptr, KX_ID_REZDI2X_8U};

}  // namespace

bool BaseEnlargeRender::render() {
  if (!conditionsValid()) return false;
  const bool deep = isDeep();
  updateOutputSize();
  // The change of frame type is passed to dropUnlessValid, because allocKX picks the object's
  // family from the frame type.
  const bool changed = updateFrameType();
  const int type = getFrameType();
  const EnlargeSettings s = readSettings();
  const bool interlaced = interlacedType(type);
  // An interlaced frame type selects the deinterlacing family for the exports, the message texts
  // and the object id.
  const EnlargeFamily& f = interlaced ? kDeinterlaceThen2X : k2X;

  void* const param = getDLLFunctionPtr(f.param);
  const auto isValid = bind<decltype(&kxObjIsValid)>("kxObjIsValid");
  // Both exports are checked before any object is touched, and either one missing gives the
  // family's Param message.
  if (param == nullptr || isValid == nullptr) {
    setErrorMessage(f.missingParam);
    return false;
  }
  // The id of the 16-bit object is one past the 8-bit id.
  dropUnlessValid(isValid, f.id8 + (deep ? 1 : 0), changed);
  if (getProcessingData() == nullptr && !allocKX()) return false;
  auto* const handle = static_cast<ObjHandle*>(getProcessingData());
  // An object Init refused fails as its Param call would.
  int rc = -1;
  // The deinterlacing call also takes a fixed motion candidate count and fusion value, and a flag
  // that is 1 only for frame type 2. Both calls pass s.sharp twice.
  if (handle != nullptr && interlaced)
    rc = exportAs<decltype(&kxRezDI2XParam)>(param)(
        handle, s.step, type == 2 ? 1 : 0, kDIMotionCandidates, s.diThreshold, kDIFusion, s.diTemporal, s.threshold,
        s.lumaThreshold, s.temporal, s.sharp, s.sharp, s.nrLevel, s.chroma.spatial, s.chroma.temporal, s.grain);
  else if (handle != nullptr)
    rc = exportAs<decltype(&kxRez2XParam)>(param)(handle, s.step, s.threshold, s.lumaThreshold, s.temporal,
                                                          s.sharp, s.sharp, s.nrLevel, s.chroma.spatial,
                                                          s.chroma.temporal, s.grain);
  if (rc != 0) {
    setErrorMessage(f.paramError);
    return false;
  }
  // The two families' Proc functions take the same arguments.
  const auto proc = bind<decltype(&kxRez2XProc)>(f.proc);
  if (proc == nullptr) {
    if (f.missingProc != nullptr) setErrorMessage(f.missingProc);
    return false;
  }
  // A failed frame fetch or a cancel: nothing to show, nothing to keep.
  if (proc(handle, getInData(), getCurrentTime(), getOutputImagePtr(), getOutputRowBytes(), getOutputWidth(),
           getOutputHeight()) != 0)
    return false;
  complete();
  return true;
}

bool BaseEnlargeRender::allocKX() {
  // Reads the same frame type that render uses, so the Init chosen here matches the family whose
  // Param and Proc render binds.
  const int type = getFrameType();
  const int step = getTimeStep();
  const bool deep = isDeep();
  const int width = getInputImageWidth(), height = getInputImageHeight();
  // An empty input leaves no object, and render then fails without a message.
  if (width < 1 || height < 1) return false;
  decltype(&kxRez2XInit) init = nullptr;
  if (interlacedType(type)) {
    init = bind<decltype(&kxRezDI2XInit)>("kxRezDI2XInit");
    if (init == nullptr) {
      setErrorMessage("(!FUNC_kxRezDI2XInit)");
      return false;
    }
  } else {
    init = bind<decltype(&kxRez2XInit)>("kxRez2XInit");
    if (init == nullptr) {
      setErrorMessage("(!FUNC_kxRez2XInit)");
      return false;
    }
  }
  // A null object from Init is stored as it is, and render then reports the family's Param error.
  setProcessingData(init(getAFrameProcPtr(), getProgressProcPtr(), getInData(), step, getTimeChange(), width, height,
                         deep ? 2 : 1));
  return true;
}
