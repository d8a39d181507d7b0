// The handle functions as a plug-in binds them: handles that name no live
// object are rejected and never dereferenced, and each call writes its trace
// records.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/loaded_library.h"
#include "support/temp_dir.h"
#include "vidproc.h"

namespace {

class HandleExports : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib_.loaded()) << lib_.error();
    free_ = lib_.bind<decltype(&kxObjFree)>("kxObjFree");
    isValid_ = lib_.bind<decltype(&kxObjIsValid)>("kxObjIsValid");
    getId_ = lib_.bind<decltype(&kxObjGetId)>("kxObjGetId");
    trace_ = lib_.bind<decltype(&setDebugTrace)>("setDebugTrace");
    rezInit_ = lib_.bind<decltype(&kxRez2XInit)>("kxRez2XInit");
    rezParam_ = lib_.bind<decltype(&kxRez2XParam)>("kxRez2XParam");
    rezProc_ = lib_.bind<decltype(&kxRez2XProc)>("kxRez2XProc");
    rezClear_ = lib_.bind<decltype(&kxRez2XClearCache)>("kxRez2XClearCache");
    ASSERT_TRUE(free_ && isValid_ && getId_ && trace_ && rezInit_ && rezParam_ && rezProc_ && rezClear_);
  }
  // Tracing is switched off after every test, so a test that turned it on and then failed does not
  // leave it on for the next one. The null check covers a SetUp that stopped before binding.
  void TearDown() override {
    if (trace_ != nullptr) trace_(0, "/tmp/");
  }
  // Loads the library and owns it. Each bound pointer below comes from its `bind` and is only
  // called while the fixture is alive.
  vptest::LoadedLibrary lib_;
  // Pointer types are taken from the declarations in vidproc.h, so each call is compiled against
  // the header's prototype.
  decltype(&kxObjFree) free_ = nullptr;
  decltype(&kxObjIsValid) isValid_ = nullptr;
  decltype(&kxObjGetId) getId_ = nullptr;
  decltype(&setDebugTrace) trace_ = nullptr;
  decltype(&kxRez2XInit) rezInit_ = nullptr;
  decltype(&kxRez2XParam) rezParam_ = nullptr;
  decltype(&kxRez2XProc) rezProc_ = nullptr;
  decltype(&kxRez2XClearCache) rezClear_ = nullptr;

  // The 2x family's Param, Proc and ClearCache on h: 2057, 2057 and 0 for a
  // handle they must reject, the output untouched.
  void expectRez2XRejects(ObjHandle* h) {
    // 4x4 pixels at 4 bytes each, 64 bytes. Filling them with 7 makes any write by a rejecting
    // call visible in the loop at the end.
    uint8_t out[4 * 4 * 4];
    std::fill(std::begin(out), std::end(out), uint8_t(7));
    // These are the same Param arguments a live handle accepts with 0 in the second test, so only
    // the handle can cause the rejection.
    EXPECT_EQ(rezParam_(h, 8, 4.0f, 0.0f, 0.65f, 1.1f, 1.1f, 3, 1, 0, 0), ERR_BAD_HANDLE) << h;
    EXPECT_EQ(rezProc_(h, nullptr, 0, out, 16, 4, 4), ERR_BAD_HANDLE) << h;
    // ClearCache also returns 0 for a live handle when tracing is off. This line only checks that
    // a rejected handle returns and writes nothing.
    EXPECT_EQ(rezClear_(h), 0) << h;
    for (const uint8_t v : out) EXPECT_EQ(v, 7);
  }
};

// Covers every type id the tests name, so `isValid_` on a forged handle is refused whatever id is
// asked for.
const int kIds[] = {KX_ID_REZ2X_8U,    KX_ID_REZ2X_16U,       KX_ID_REZDI2X_8U,
                    KX_ID_REZDI2X_16U, KX_ID_DEINTERLACE_8U, KX_ID_DEINTERLACE_16U};

// Values no Init handed out: NULL, small tokens, an address of this process
// (which a library that dereferenced handles would read as a record holding
// a valid type id and context), values beyond 32 bits, all bits set.
std::vector<ObjHandle*> forgedHandles(void* recordLike) {
  return {nullptr,
          reinterpret_cast<ObjHandle*>(uintptr_t(1)),
          reinterpret_cast<ObjHandle*>(uintptr_t(0x00010001)),
          reinterpret_cast<ObjHandle*>(uintptr_t(0xFFFFFFFFu)),
          static_cast<ObjHandle*>(recordLike),
          reinterpret_cast<ObjHandle*>(uintptr_t(0x123456789ull)),
          reinterpret_cast<ObjHandle*>(~uintptr_t(0))};
}

TEST_F(HandleExports, HandlesThatNameNoObjectAreRejected) {
  // Shaped like an object record: a valid type id, then a context pointer to itself. A library
  // that read through the handle would see plausible contents.
  struct { uint32_t id; void* context; } record{KX_ID_REZ2X_8U, &record};
  for (ObjHandle* h : forgedHandles(&record)) {
    for (const int id : kIds) EXPECT_EQ(isValid_(h, id), 0) << h;
    EXPECT_EQ(getId_(h), 0) << h;
    EXPECT_EQ(free_(h), 0) << h;
    // A second free of the same forged handle must be refused too, so the first one freed nothing.
    EXPECT_EQ(free_(h), 0) << h << " (twice)";
  }
  // An unchanged id field shows that no call wrote through the forged pointer.
  EXPECT_EQ(record.id, uint32_t(KX_ID_REZ2X_8U)) << "the forged record was not touched";
  for (ObjHandle* h : forgedHandles(&record)) expectRez2XRejects(h);
}

TEST_F(HandleExports, TwoXHandlesLiveUntilFreedAndAreRejectedAfterwards) {
  for (const int mode : {0, 3, -1}) EXPECT_EQ(rezInit_(nullptr, nullptr, nullptr, 8, 1, 16, 16, mode), nullptr);
  EXPECT_EQ(rezInit_(nullptr, nullptr, nullptr, 8, 1, -1, 16, 1), nullptr) << "a negative size";
  ObjHandle* a = rezInit_(nullptr, nullptr, nullptr, 8, 1, 16, 16, 1);
  ObjHandle* b = rezInit_(nullptr, nullptr, nullptr, 8, 1, 16, 16, 2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(getId_(a), KX_ID_REZ2X_8U);
  EXPECT_EQ(getId_(b), KX_ID_REZ2X_16U);
  EXPECT_EQ(isValid_(a, KX_ID_REZ2X_8U), 1);
  EXPECT_EQ(isValid_(a, KX_ID_REZ2X_16U), 0) << "the other sample type";
  EXPECT_EQ(isValid_(b, KX_ID_REZDI2X_16U), 0) << "another family";
  EXPECT_EQ(rezParam_(a, 8, 4.0f, 0.0f, 0.65f, 1.1f, 1.1f, 3, 1, 0, 0), 0);
  // ClearCache returns 0 even for a live handle here, so its result alone cannot tell live handles
  // from rejected ones.
  EXPECT_EQ(rezClear_(b), 0) << "found, but the trace is off";
  EXPECT_EQ(free_(a), 1);
  EXPECT_EQ(free_(a), 0) << "double free";
  EXPECT_EQ(isValid_(a, KX_ID_REZ2X_8U), 0) << "stale";
  EXPECT_EQ(getId_(a), 0);
  expectRez2XRejects(a);
  ObjHandle* c = rezInit_(nullptr, nullptr, nullptr, 8, 1, 16, 16, 1);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, a) << "a reused slot gets a new generation";
  expectRez2XRejects(a);
  EXPECT_EQ(free_(b), 1);
  EXPECT_EQ(free_(c), 1);
}

// A freed deinterlacing handle stays rejected by every function after 65536
// Init/Free cycles, also when an object of another family is live then.
TEST_F(HandleExports, AFreedHandleStaysRejectedAfterManyCycles) {
  const auto diInit = lib_.bind<decltype(&kxDeInterlaceInit)>("kxDeInterlaceInit");
  const auto diParam = lib_.bind<decltype(&kxDeInterlaceParam)>("kxDeInterlaceParam");
  ASSERT_TRUE(diInit && diParam);
  ObjHandle* stale = diInit(nullptr, nullptr, nullptr, 8, 1, 1, 1, 1);
  ASSERT_NE(stale, nullptr);
  ASSERT_EQ(free_(stale), 1);
  // 65536 is 2^16 Init/Free cycles. Each new handle is compared against the stale one, so a 16-bit
  // counter wrapping back to its old value would show up here.
  for (int cycle = 0; cycle < 65536; ++cycle) {
    ObjHandle* h = diInit(nullptr, nullptr, nullptr, 8, 1, 1, 1, 1);
    ASSERT_NE(h, nullptr) << cycle;
    ASSERT_NE(h, stale) << "cycle " << cycle;
    ASSERT_EQ(free_(h), 1);
  }
  // A live object of another family makes sure the stale handle is not matched to whatever object
  // currently exists.
  ObjHandle* other = rezInit_(nullptr, nullptr, nullptr, 8, 1, 16, 16, 1);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, stale);
  for (const int id : kIds) EXPECT_EQ(isValid_(stale, id), 0) << id;
  EXPECT_EQ(getId_(stale), 0);
  EXPECT_EQ(diParam(stale, 0, 2, 4.0f, 0.025f, 0.5f, 8), ERR_BAD_HANDLE);
  expectRez2XRejects(stale);
  EXPECT_EQ(free_(stale), 0);
  // The refused free of `stale` must leave `other` intact. Its id is still readable, and its own
  // free succeeds.
  EXPECT_EQ(getId_(other), KX_ID_REZ2X_8U) << "the failed free released nothing";
  EXPECT_EQ(free_(other), 1);
}

// A size whose one dimension is 0 is checked in the other dimension all the
// same: Init of every family refuses what it would refuse with a 1 there.
TEST_F(HandleExports, InitChecksEachDimensionOnItsOwn) {
  const auto diInit = lib_.bind<decltype(&kxDeInterlaceInit)>("kxDeInterlaceInit");
  const auto rezDiInit = lib_.bind<decltype(&kxRezDI2XInit)>("kxRezDI2XInit");
  ASSERT_TRUE(diInit && rezDiInit);
  // This array compiles only because the three Init exports share one signature. That lets one
  // loop drive every family.
  const std::pair<const char*, decltype(&kxRez2XInit)> inits[] = {
      {"2x", rezInit_}, {"deinterlace then 2x", rezDiInit}, {"deinterlace", diInit}};
  for (const auto& [family, init] : inits)
    for (const int mode : {1, 2}) {
      // Each size has one dimension at 0 and the other huge. The area is 0 either way, so a check
      // on the product alone would let these through.
      for (const auto& [w, h] : std::vector<std::pair<int, int>>{
               {INT_MAX, 0}, {0, INT_MAX}, {1 << 30, 0}, {0, 1 << 30}}) {
        ObjHandle* obj = init(nullptr, nullptr, nullptr, 8, 1, w, h, mode);
        EXPECT_EQ(obj, nullptr) << family << " " << w << "x" << h << " mode " << mode;
        // A wrongly accepted object is freed so it does not stay live through the later cases.
        if (obj != nullptr) {
          EXPECT_EQ(free_(obj), 1);
        }
      }
      // A 0x0 size is accepted in both modes, so a zero dimension by itself is not what gets
      // refused above.
      ObjHandle* empty = init(nullptr, nullptr, nullptr, 8, 1, 0, 0, mode);
      ASSERT_NE(empty, nullptr) << family << " 0x0";
      EXPECT_EQ(free_(empty), 1);
    }
}

TEST_F(HandleExports, EachCallWritesItsTraceRecords) {
  vptest::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  ASSERT_EQ(trace_(1, dir.path().c_str()), 1);
  auto* h = reinterpret_cast<ObjHandle*>(uintptr_t(0x00020003));
  EXPECT_EQ(isValid_(h, KX_ID_DEINTERLACE_16U), 0);
  EXPECT_EQ(getId_(h), 0);
  EXPECT_EQ(free_(h), 0);
  ASSERT_EQ(trace_(0, nullptr), 0);
  const std::string log = vptest::readFile(dir.file("kxtrace_log.txt"));
  const std::vector<std::string> expected = {": F: ObjIsValid  id= 63858 \n", ": F: ObjIsValid  rc= 0 \n",
                                             ": F: ObjGetId  rc= 0 \n", ": F: ObjFree  rc= 0 \n"};
  // Each search starts after the previous match. This enforces the order of the four records while
  // allowing other lines in between.
  size_t at = 0;
  for (const std::string& e : expected) {
    const size_t found = log.find(e, at);
    ASSERT_NE(found, std::string::npos) << e << " in\n" << log;
    at = found + e.size();
  }
  EXPECT_EQ(log.find("trapped"), std::string::npos);
}

}  // namespace
