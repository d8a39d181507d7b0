// The handle functions every video-object family shares.
#include "export.h"
#include "image/debug/trace.h"
#include "object_registry.h"
#include "video_object.h"

namespace {

// The type id of a live video object behind h, else 0.
uint32_t liveId(const ObjHandle* h) {
  const HeldObject held = findObject(h);
  return held && isVideoObjectId(held.id) ? held.id : 0;
}

}  // namespace

// 1 when h named a live object, which is then released (at once, or when the
// last running call on it returns); 0 for anything else, nothing released.
VP_EXPORT int kxObjFree(ObjHandle* handle) {
  int rc = 0;
  try {
    rc = liveId(handle) != 0 && removeObject(handle) ? 1 : 0;
  } catch (...) {
    traceHex("F: kxObjFree trapped! data_p=", traceAddress(handle));
    rc = 0;
  }
  traceInt("F: ObjFree  rc=", rc);
  return rc;
}

VP_EXPORT int kxObjIsValid(ObjHandle* handle, int id) {
  return guardExport(0, [&] {
    traceInt("F: ObjIsValid  id=", id);
    const uint32_t live = liveId(handle);
    const int rc = live != 0 && live == static_cast<uint32_t>(id) ? 1 : 0;
    traceInt("F: ObjIsValid  rc=", rc);
    return rc;
  });
}

VP_EXPORT int kxObjGetId(ObjHandle* handle) {
  return guardExport(0, [&] {
    const int rc = static_cast<int>(liveId(handle));
    traceInt("F: ObjGetId  rc=", rc);
    return rc;
  });
}
