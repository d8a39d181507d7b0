// The core library as an effect reaches it: opened once at global set-up, its
// loader handle kept in the effect's global data, every function looked up by
// name just before its use.
#pragma once

#include "ae_effect.h"
#include "core_binding.h"

enum : PF_Err {
  kStatusNoCoreFunction = 9001,  // a core function, the library or the sequence data is missing
  kStatusNoCoreLibrary = 9900    // the core library cannot be opened
};

// Opens the core library into a new global-data handle (stored in both
// records): the one beside this module when there is one, else the one the
// loader finds by name. Answers 0; 4 when the host gives no handle; 9900
// with the loader's text in return_msg when the library cannot be opened (the
// handle then stays, holding no library). Does nothing and answers 0 when
// global data exists already.
PF_Err loadKXDLL(PF_InData* in_data, PF_OutData* out_data);

// Closes the library (when one was opened) and disposes of the global data;
// answers 0.
PF_Err freeKXDLL(PF_InData* in_data, PF_OutData* out_data);

// The locked global data, whose one word is the loader handle; NULL without
// global data, and NULL for a handle too short to hold the word: it holds no
// library.
void** getKXDLL(PF_InData* in_data);

// The core function `name`, or NULL when there is no global data, no open
// library or no such export: the stored handle is tested first, since a
// lookup on a NULL handle would search the whole process.
void* bindKX(PF_InData* in_data, const char* name);

// bindKX with the type of the export's declaration in vidproc.h:
//   bindKX<decltype(&kxDeJpeg)>(in_data, "kxDeJpeg")
template <class Fn>
[[nodiscard]] Fn bindKX(PF_InData* in_data, const char* name) {
  return exportAs<Fn>(bindKX(in_data, name));
}

// A core function the effect needs is missing, or no library is open:
// `message` (the effect's description, or a text of its own) goes into
// return_msg and the answer is 9001. Every effect reports it this way.
PF_Err coreFunctionMissing(PF_OutData* out_data, const char* message);
