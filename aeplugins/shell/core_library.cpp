/*
 * Opens the core library with the dynamic loader at global set-up, keeps its handle as the one
 * word of a host memory handle in global data, and looks up exports with dlsym on that handle.
 * loadKXDLL has to run before getKXDLL or bindKX can find anything; freeKXDLL closes the library
 * and disposes of the handle.
 */
#include "core_library.h"

#include <dlfcn.h>

#include "ae_suite_handler.h"
#include "copy_msg.h"
#include "core_binding.h"

PF_Err loadKXDLL(PF_InData* in_data, PF_OutData* out_data) {
  // Makes repeated set-up a no-op, so the library is not opened again.
  if (in_data->global_data != nullptr) return PF_Err_NONE;
  AEGP_SuiteHandler suites(in_data->pica_basicP);
  const PF_HandleSuite1* handles = suites.HandleSuite1();
  PF_Handle h = handles->host_new_handle(sizeof(void*));
  if (h == nullptr) return PF_Err_OUT_OF_MEMORY;
  // Stored before the open, so freeKXDLL can dispose of the handle even when opening fails.
  out_data->global_data = h;
  in_data->global_data = h;
  void** word = static_cast<void**>(handles->host_lock_handle(h));
  if (word == nullptr) return PF_Err_OUT_OF_MEMORY;

  ::dlerror();  // no stale text from an earlier failure
  *word = openCoreLibrary();
  if (*word == nullptr) {
    const char* why = ::dlerror();
    // Falls back to a fixed text naming the library file when the loader gives none.
    copyMsg(out_data->return_msg, why != nullptr ? why : "cannot open " VP_LIBRARY_FILE);
    return kStatusNoCoreLibrary;
  }
  return PF_Err_NONE;
}

PF_Err freeKXDLL(PF_InData* in_data, PF_OutData* out_data) {
  if (in_data->global_data == nullptr) return PF_Err_NONE;
  // Closes only a handle that was actually opened; a failed open leaves the word NULL.
  if (void** word = getKXDLL(in_data); word != nullptr && *word != nullptr) ::dlclose(*word);
  AEGP_SuiteHandler suites(in_data->pica_basicP);
  suites.HandleSuite1()->host_dispose_handle(in_data->global_data);
  out_data->global_data = nullptr;
  in_data->global_data = nullptr;
  return PF_Err_NONE;
}

void** getKXDLL(PF_InData* in_data) {
  if (in_data->global_data == nullptr) return nullptr;
  AEGP_SuiteHandler suites(in_data->pica_basicP);
  const PF_HandleSuite1* handles = suites.HandleSuite1();
  // A handle too small to hold a pointer counts as holding no library instead of being read past
  // its end.
  if (handles->host_get_handle_size(in_data->global_data) < sizeof(void*)) return nullptr;
  return static_cast<void**>(handles->host_lock_handle(in_data->global_data));
}

PF_Err coreFunctionMissing(PF_OutData* out_data, const char* message) {
  copyMsg(out_data->return_msg, message);
  return kStatusNoCoreFunction;
}

void* bindKX(PF_InData* in_data, const char* name) {
  void** word = getKXDLL(in_data);
  if (word == nullptr || *word == nullptr || name == nullptr) return nullptr;
  return ::dlsym(*word, name);
}
