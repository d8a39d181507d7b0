/*
 * Wraps one dynamically loaded module: opened with immediate, local binding, searched by symbol
 * name, and closed by the destructor.
 */
#include "shared_module.h"

#include <dlfcn.h>

namespace vphost {

SharedModule::~SharedModule() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

bool SharedModule::open(const std::string& path, std::string& error) {
  ::dlerror();
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = ::dlerror();
    error = why != nullptr ? why : "cannot open " + path;
    return false;
  }
  path_ = path;
  return true;
}

void* SharedModule::symbol(const char* name) const { return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr; }

}  // namespace vphost
