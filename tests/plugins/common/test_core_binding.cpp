// Binding the core library by the types of its declarations.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <type_traits>

#include "core_binding.h"

namespace {

TEST(CoreBinding, OpensTheLibraryAndBindsAnExportByItsDeclaredType) {
  void* library = openCoreLibrary();
  ASSERT_NE(library, nullptr) << ::dlerror();
  const auto getId = bindExport<decltype(&kxObjGetId)>(library, "kxObjGetId");
  static_assert(std::is_same_v<std::remove_const_t<decltype(getId)>, int (*)(ObjHandle*)>);
  ASSERT_NE(getId, nullptr);
  EXPECT_EQ(getId(nullptr), 0);  // no object: no type id
  EXPECT_EQ(bindExport<decltype(&kxObjGetId)>(library, "kxNoSuchExport"), nullptr);
  EXPECT_EQ(bindExport<decltype(&kxObjGetId)>(library, nullptr), nullptr);
  EXPECT_EQ(exportAs<decltype(&kxObjGetId)>(::dlsym(library, "kxObjGetId")), getId);
  ::dlclose(library);
}

TEST(CoreBinding, NoLibraryBindsNothing) {
  // A lookup on a NULL handle would search the whole process.
  EXPECT_EQ(bindExport<decltype(&kxObjGetId)>(nullptr, "kxObjGetId"), nullptr);
}

}  // namespace
