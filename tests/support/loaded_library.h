// The core library opened the way a plug-in opens it: by file name, with lazy
// and local binding, each function bound by its exported name.
#pragma once

#include <dlfcn.h>

#include <string>

#include "vidproc.h"

namespace vptest {

inline std::string libraryPath() { return std::string(VP_LIBRARY_DIR) + "/" + VP_LIBRARY_FILE; }

class LoadedLibrary {
 public:
  LoadedLibrary() : handle_(::dlopen(libraryPath().c_str(), RTLD_LAZY | RTLD_LOCAL)) {
    if (handle_ == nullptr) error_ = ::dlerror();
  }
  ~LoadedLibrary() {
    if (handle_ != nullptr) ::dlclose(handle_);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }

  // The export `name` as a pointer of type Fn; NULL when it is missing.
  template <class Fn>
  Fn bind(const char* name) const {
    return handle_ != nullptr ? reinterpret_cast<Fn>(::dlsym(handle_, name)) : nullptr;
  }

 private:
  void* handle_;
  std::string error_;
};

}  // namespace vptest
