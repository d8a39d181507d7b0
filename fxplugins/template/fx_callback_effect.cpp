/*
 * Releases the core object kept between renders through the library's kxObjFree export.
 */
#include "fx_callback_effect.h"

#include "core_binding.h"

void FCCallbackEffect::deallocProcessingData() {
  if (_processingData == nullptr) return;
  const auto objFree = bindExport<decltype(&kxObjFree)>(_dllLib, "kxObjFree");
  if (objFree != nullptr) static_cast<void>(objFree(static_cast<ObjHandle*>(_processingData)));
  // Cleared even without the export, so later calls return at once.
  _processingData = nullptr;
}
