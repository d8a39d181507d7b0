// The registry of live video objects behind the handles the library hands
// out.
//
// A handle is a 32-bit token, never 0, that the registry maps to a live
// object. The token travels as the value of an ObjHandle pointer, which
// callers store (one host keeps it in a 32-bit field) and hand back; nothing
// ever dereferences it. Tokens are handed out in increasing order and never
// twice in the life of the process, so NULL, forged, stale and freed handles
// all read as "no object", however many objects came and went since. Once
// all 2^32 - 1 tokens have been used, registration refuses (Init answers
// NULL).
//
// Every function is thread-safe. A looked-up object is held by the caller's
// reference: removing it from the registry makes its handle invalid at once,
// but the object itself dies when the last running call drops its reference
// (a free from inside the object's own callback cannot destroy it under the
// call that runs the callback). Destruction runs outside the registry's lock.
#pragma once

#include <cstdint>
#include <memory>

#include "vidproc.h"

// The context a video-object family builds at Init; its destructor releases
// everything the object owns, in the order the family needs.
class VideoObject {
 public:
  virtual ~VideoObject() = default;
};

// A live object as a call holds it; empty when the handle names none.
struct HeldObject {
  std::shared_ptr<VideoObject> object;
  uint32_t id = 0;  // the type id given at registration
  explicit operator bool() const { return object != nullptr; }
};

inline constexpr int kMaxLiveObjects = 65535;

// Registers obj under type id `id` (never 0); the new handle, or NULL when
// obj is NULL, kMaxLiveObjects objects are live or every token has been used
// (obj is then destroyed).
ObjHandle* registerObject(std::unique_ptr<VideoObject> obj, uint32_t id);

// The live object behind h with its type id, held for as long as the result
// is kept.
HeldObject findObject(const ObjHandle* h);

// Makes h invalid and drops the registry's reference: true when h named a
// live object. The object is destroyed here unless a running call holds it.
[[nodiscard]] bool removeObject(const ObjHandle* h);

// Number of live objects (for tests and diagnostics).
[[nodiscard]] int liveObjectCount();
