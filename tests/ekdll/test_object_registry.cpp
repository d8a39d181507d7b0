// The registry of live objects: tokens, rejection of every handle that names
// no live object, lifetime under running calls, capacity, threads.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "object_registry.h"

namespace {

// Counts Probe destructions across all tests; it is atomic because the threaded test destroys
// probes on several threads, and tests compare it before and after rather than reading its
// absolute value.
std::atomic<int> gDestroyed{0};

// A minimal VideoObject whose value lets a test check that a lookup returned the very object it
// registered.
class Probe : public VideoObject {
 public:
  explicit Probe(int v = 0) : value(v) {}
  ~Probe() override { ++gDestroyed; }
  int value;
};

// The handle's pointer value read as an integer, so tests can check it as an opaque token:
// nonzero, within 32 bits, distinct.
uintptr_t token(const ObjHandle* h) { return reinterpret_cast<uintptr_t>(h); }

TEST(ObjectRegistry, TokensAreNeverZeroFit32BitsAndAreDistinct) {
  // Counts are taken relative to this baseline, so the test does not assume the registry starts
  // empty.
  const int live = liveObjectCount();
  std::vector<ObjHandle*> handles;
  std::set<uintptr_t> seen;
  for (int i = 0; i < 100; ++i) {
    ObjHandle* h = registerObject(std::make_unique<Probe>(i), 1000 + uint32_t(i));
    ASSERT_NE(h, nullptr);
    EXPECT_NE(token(h), 0u);
    EXPECT_LE(token(h), 0xFFFFFFFFu);
    EXPECT_TRUE(seen.insert(token(h)).second);
    handles.push_back(h);
  }
  EXPECT_EQ(liveObjectCount(), live + 100);
  for (int i = 0; i < 100; ++i) {
    const HeldObject held = findObject(handles[size_t(i)]);
    ASSERT_TRUE(held);
    EXPECT_EQ(held.id, 1000u + uint32_t(i));
    EXPECT_EQ(static_cast<Probe*>(held.object.get())->value, i);
  }
  for (ObjHandle* h : handles) EXPECT_TRUE(removeObject(h));
  EXPECT_EQ(liveObjectCount(), live);
  // Registration refuses a null object and type id 0 by returning nullptr.
  EXPECT_EQ(registerObject(nullptr, 5), nullptr);
  EXPECT_EQ(registerObject(std::make_unique<Probe>(), 0), nullptr) << "type id 0 names no family";
}

TEST(ObjectRegistry, StaleDoubleFreedAndForgedHandlesNameNothing) {
  ObjHandle* a = registerObject(std::make_unique<Probe>(1), 7);
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(removeObject(a));
  EXPECT_FALSE(findObject(a));
  // A second remove of the same handle reports false.
  EXPECT_FALSE(removeObject(a)) << "double free";
  // The slot comes back with another generation; the old token stays dead.
  std::vector<ObjHandle*> again;
  // Seventy registrations with the same type id; none may return the freed token, even when a slot
  // is reused.
  for (int i = 0; i < 70; ++i) again.push_back(registerObject(std::make_unique<Probe>(2), 7));
  for (ObjHandle* h : again) {
    EXPECT_NE(h, a);
    ASSERT_TRUE(findObject(h));
  }
  EXPECT_FALSE(findObject(a));
  EXPECT_FALSE(removeObject(a));
  // The neighbours of a live token: other generations, other slots.
  const uintptr_t t = token(again[0]);
  // Candidates are made by shifting, flipping or setting bits of a live token, including a bit
  // above 32, plus zero, 0xFFFF and all-ones.
  for (const uintptr_t forged : {t + 0x10000, t - 0x10000, t ^ 0x8000, t | (uintptr_t(1) << 32), uintptr_t(0),
                                 uintptr_t(0xFFFF), uintptr_t(0xFFFFFFFFu)}) {
    // A candidate that equals a live token is skipped, since finding it would be correct.
    if (forged == t) continue;
    bool isLive = false;
    for (ObjHandle* h : again) isLive = isLive || token(h) == forged;
    if (isLive) continue;
    EXPECT_FALSE(findObject(reinterpret_cast<ObjHandle*>(forged))) << std::hex << forged;
  }
  for (ObjHandle* h : again) EXPECT_TRUE(removeObject(h));
}

TEST(ObjectRegistry, AnObjectDiesWhenTheLastRunningCallDropsIt) {
  const int before = gDestroyed;
  ObjHandle* h = registerObject(std::make_unique<Probe>(3), 9);
  {
    // The HeldObject keeps the object alive: removeObject invalidates the handle at once, but
    // destruction waits until held leaves scope at the closing brace.
    HeldObject held = findObject(h);
    ASSERT_TRUE(held);
    ASSERT_TRUE(removeObject(h));
    EXPECT_FALSE(findObject(h)) << "the handle is invalid at once";
    EXPECT_EQ(gDestroyed, before) << "but the object lives while a call holds it";
    EXPECT_EQ(static_cast<Probe*>(held.object.get())->value, 3);
  }
  EXPECT_EQ(gDestroyed, before + 1);
  ObjHandle* direct = registerObject(std::make_unique<Probe>(), 9);
  ASSERT_TRUE(removeObject(direct));
  EXPECT_EQ(gDestroyed, before + 2) << "no holder: destroyed by the free";
}

TEST(ObjectRegistry, AFullRegistryRefusesAndReleasesTheObject) {
  const int live = liveObjectCount();
  std::vector<ObjHandle*> handles;
  // Registers from the current live count up to kMaxLiveObjects, so the registry is exactly full.
  for (int i = live; i < kMaxLiveObjects; ++i) {
    handles.push_back(registerObject(std::make_unique<Probe>(), 11));
    ASSERT_NE(handles.back(), nullptr);
  }
  const int before = gDestroyed;
  // The refused registration still consumes the unique_ptr, and the probe is destroyed at once
  // rather than leaked.
  EXPECT_EQ(registerObject(std::make_unique<Probe>(), 11), nullptr);
  EXPECT_EQ(gDestroyed, before + 1);
  for (ObjHandle* h : handles) ASSERT_TRUE(removeObject(h));
  EXPECT_EQ(liveObjectCount(), live);
}

// A freed token stays dead however often objects come and go after it: with
// the registry full but for the freed object's place, 65536 Init/Free cycles
// reuse that place every time and must never hand the old token out again.
TEST(ObjectRegistry, AFreedTokenNeverComesBack) {
  const int live = liveObjectCount();
  std::vector<ObjHandle*> handles;
  // The guard frees every handle still listed when the test's scope ends, including an early
  // return from a failed ASSERT; the results of those removes are ignored.
  struct FreeAll {
    std::vector<ObjHandle*>& handles;
    ~FreeAll() {
      for (ObjHandle* h : handles) static_cast<void>(removeObject(h));
    }
  } freeAll{handles};  // also when an assertion ends the test early
  for (int i = live; i < kMaxLiveObjects; ++i) {
    handles.push_back(registerObject(std::make_unique<Probe>(), 13));
    ASSERT_NE(handles.back(), nullptr);
  }
  // Freeing the last handle leaves exactly one free place, so each cycle's registration must reuse
  // it.
  ObjHandle* stale = handles.back();
  handles.pop_back();
  ASSERT_TRUE(removeObject(stale));
  for (int cycle = 0; cycle < 65536; ++cycle) {
    ObjHandle* h = registerObject(std::make_unique<Probe>(cycle), 14);
    ASSERT_NE(h, nullptr) << cycle;
    ASSERT_NE(h, stale) << "cycle " << cycle;
    ASSERT_FALSE(findObject(stale)) << "cycle " << cycle;
    ASSERT_TRUE(removeObject(h));
  }
  ObjHandle* other = registerObject(std::make_unique<Probe>(), 15);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, stale);
  EXPECT_FALSE(findObject(stale));
  EXPECT_FALSE(removeObject(stale));
  // The failed remove of the stale token must not have freed the object now in its place.
  EXPECT_TRUE(findObject(other)) << "the failed free touched nothing";
  ASSERT_TRUE(removeObject(other));
  for (ObjHandle* h : handles) ASSERT_TRUE(removeObject(h));
  // Cleared so the guard does not free these already-freed handles a second time.
  handles.clear();
  EXPECT_EQ(liveObjectCount(), live);
}

TEST(ObjectRegistry, ThreadsRegisterFindAndFreeConcurrently) {
  const int live = liveObjectCount(), destroyedBefore = gDestroyed;
  constexpr int kThreads = 8, kRounds = 3000;
  // Holds the most recent token stored by any thread; other threads look it up while its owner may
  // be freeing it.
  std::atomic<uintptr_t> shared{0};
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        ObjHandle* h = registerObject(std::make_unique<Probe>(t * kRounds + i), 100 + uint32_t(t));
        // A refused registration counts as a mismatch and skips the rest of the round.
        if (h == nullptr) {
          ++mismatches;
          continue;
        }
        shared.store(token(h));
        // Another thread's handle may die at any moment: a lookup either
        // finds a whole object or nothing.
        if (const HeldObject other = findObject(reinterpret_cast<ObjHandle*>(shared.load())); other) {
          // A found object must carry a type id from one of the threads' families, 100 up to 100 +
          // kThreads - 1.
          if (other.id < 100 || other.id >= 100 + kThreads) ++mismatches;
        }
        const HeldObject mine = findObject(h);
        if (!mine || mine.id != 100 + uint32_t(t) || static_cast<Probe*>(mine.object.get())->value != t * kRounds + i)
          ++mismatches;
        if (!removeObject(h)) ++mismatches;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(liveObjectCount(), live);
  // Every probe registered by the threads was destroyed exactly once.
  EXPECT_EQ(gDestroyed - destroyedBefore, kThreads * kRounds);
}

}  // namespace
