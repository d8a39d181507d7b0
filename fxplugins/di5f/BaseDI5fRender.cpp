/*
 * Runs the core deinterlace object on one frame. The object held as processing data is checked
 * through kxObjIsValid against the id for the sample depth. It is created at the input's size when
 * none is held, then configured through Param from the offset parameters, and finally run by Proc
 * into the output. Any failure after the conditions check returns false and adds no message of the
 * filter's own.
 */
#include "BaseDI5fRender.h"

namespace {

constexpr float kFusion = 0.025f;

}  // namespace

DI5fSettings BaseDI5fRender::readSettings() {
  // Every parameter id is shifted by d before it is read.
  const int d = getParameterDiff();
  DI5fSettings s;
  s.threshold = getFloatValue(d + kDI5fThreshold);
  s.candidates = truncatedInt(getFloatValue(d + kDI5fMotionCandidates));
  s.balance = getFloatValue(d + kDI5fBalance);
  s.lowerFirst = isFieldLowerFirst() ? 1 : 0;
  s.step = paramTimeStep(getTimeStep(), getFPS());
  return s;
}

// Every failure past the conditions answers false without a message of the
// filter's own: a missing export leaves the framework's.
bool BaseDI5fRender::render() {
  if (!conditionsValid()) return false;
  const bool deep = isDeep();
  const auto isValid = bind<decltype(&kxObjIsValid)>("kxObjIsValid");
  if (isValid == nullptr) return false;
  // The id of the 16-bit object is the 8-bit id plus one.
  dropUnlessValid(isValid, KX_ID_DEINTERLACE_8U + (deep ? 1 : 0), false);
  // An object is created only when none is held, so one object serves successive renders.
  if (getProcessingData() == nullptr && !allocKX()) return false;
  auto* handle = static_cast<ObjHandle*>(getProcessingData());
  if (handle == nullptr) return false;  // Init refused: as a failed Param call
  const auto proc = bind<decltype(&kxDeInterlaceProc)>("kxDeInterlaceProc");
  if (proc == nullptr) return false;
  const auto param = bind<decltype(&kxDeInterlaceParam)>("kxDeInterlaceParam");
  if (param == nullptr) return false;
  const DI5fSettings s = readSettings();
  // The fusion value is fixed rather than a parameter. A nonzero return from Param fails the
  // render before Proc runs.
  if (param(handle, s.lowerFirst, s.candidates, s.threshold, kFusion, s.balance, s.step) != 0) return false;
  if (proc(handle, getInData(), getCurrentTime(), getOutputImagePtr(), getOutputRowBytes(), getOutputWidth(),
           getOutputHeight()) != 0)
    return false;
  complete();
  return true;
}

bool BaseDI5fRender::allocKX() {
  const int step = getTimeStep();
  const int width = getInputImageWidth(), height = getInputImageHeight();
  // An empty input creates no object, and render then fails without a message.
  if (width < 1 || height < 1) return false;
  const auto init = bind<decltype(&kxDeInterlaceInit)>("kxDeInterlaceInit");
  if (init == nullptr) return false;
  // The last argument is 2 for 16-bit samples and 1 for 8-bit ones. A null result from Init is
  // stored as it is and is caught by render's handle check.
  setProcessingData(init(getAFrameProcPtr(), getProgressProcPtr(), getInData(), step, getTimeChange(), width, height,
                         isDeep() ? 2 : 1));
  return true;
}
