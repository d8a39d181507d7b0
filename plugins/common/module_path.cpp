/*
 * Locates the module holding an address through dladdr and returns the named file beside it, if
 * present.
 */
#include "module_path.h"

#include <dlfcn.h>
#include <unistd.h>

std::string fileBesideModule(const void* address, const char* file) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // Keeps the directory and its slash.
  path.resize(slash + 1);
  path += file;
  return ::access(path.c_str(), F_OK) == 0 ? path : std::string();
}
