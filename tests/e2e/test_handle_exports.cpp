// The handle functions as a plug-in binds them: handles that name no live
// object are rejected and never dereferenced, and each call writes its trace
// records.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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
    ASSERT_TRUE(free_ && isValid_ && getId_ && trace_);
  }
  void TearDown() override {
    if (trace_ != nullptr) trace_(0, "/tmp/");
  }
  vptest::LoadedLibrary lib_;
  decltype(&kxObjFree) free_ = nullptr;
  decltype(&kxObjIsValid) isValid_ = nullptr;
  decltype(&kxObjGetId) getId_ = nullptr;
  decltype(&setDebugTrace) trace_ = nullptr;
};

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
  struct { uint32_t id; void* context; } record{KX_ID_REZ2X_8U, &record};
  for (ObjHandle* h : forgedHandles(&record)) {
    for (const int id : kIds) EXPECT_EQ(isValid_(h, id), 0) << h;
    EXPECT_EQ(getId_(h), 0) << h;
    EXPECT_EQ(free_(h), 0) << h;
    EXPECT_EQ(free_(h), 0) << h << " (twice)";
  }
  EXPECT_EQ(record.id, uint32_t(KX_ID_REZ2X_8U)) << "the forged record was not touched";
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
  size_t at = 0;
  for (const std::string& e : expected) {
    const size_t found = log.find(e, at);
    ASSERT_NE(found, std::string::npos) << e << " in\n" << log;
    at = found + e.size();
  }
  EXPECT_EQ(log.find("trapped"), std::string::npos);
}

}  // namespace
