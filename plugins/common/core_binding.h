// Binding the core library: each plug-in module opens it once (the copy beside
// the module, else the one the loader finds by name) and looks every export up
// by name just before its use, with the pointer type its declaration in
// vidproc.h gives, so no plug-in restates an export's signature:
//
//   const auto deJpeg = bindExport<decltype(&kxDeJpeg)>(library, "kxDeJpeg");
//   if (deJpeg == nullptr) ... report the missing export as the plug-in does
//
// decltype(&kxDeJpeg) is an unevaluated use: the plug-ins never link the core
// library, they only take its declarations.
#pragma once

#include <dlfcn.h>

#include <type_traits>

#include "vidproc.h"

// Opens the core library (VP_LIBRARY_FILE) for the module this function is
// linked into: the file beside that module when there is one, else the one
// the loader finds by name; lazy, local binding. NULL when it cannot be
// opened; dlerror() then tells why. The caller closes it with dlclose.
[[nodiscard]] void* openCoreLibrary();

// An export already looked up (by a host adapter that reports a missing one
// itself) as a pointer of its declared type.
template <class Fn>
[[nodiscard]] Fn exportAs(void* symbol) {
  static_assert(std::is_pointer_v<Fn> && std::is_function_v<std::remove_pointer_t<Fn>>,
                "bind an export with the type of its declaration: decltype(&name)");
  return reinterpret_cast<Fn>(symbol);
}

// The export `name` of an opened library as a pointer of type Fn (the type of
// its declaration, decltype(&name)); NULL when the library is NULL (a lookup
// on a NULL handle would search the whole process) or has no such export.
template <class Fn>
[[nodiscard]] Fn bindExport(void* library, const char* name) {
  return exportAs<Fn>(library != nullptr && name != nullptr ? ::dlsym(library, name) : nullptr);
}
