#include "fx_callback_effect.h"

#include <dlfcn.h>

void FCCallbackEffect::deallocProcessingData() {
  if (_processingData == nullptr) return;
  using ObjFreeFn = int (*)(void*);
  const auto objFree = _dllLib != nullptr ? reinterpret_cast<ObjFreeFn>(::dlsym(_dllLib, "kxObjFree")) : nullptr;
  if (objFree != nullptr) static_cast<void>(objFree(_processingData));
  _processingData = nullptr;
}
