#include "core_binding.h"

#include <string>

#include "module_path.h"

void* openCoreLibrary() {
  // This function's own address names the module it is linked into.
  const std::string beside = fileBesideModule(reinterpret_cast<const void*>(&openCoreLibrary), VP_LIBRARY_FILE);
  return ::dlopen(beside.empty() ? VP_LIBRARY_FILE : beside.c_str(), RTLD_LAZY | RTLD_LOCAL);
}
