// The message of a multi-frame effect whose neighbouring frames do not match
// its input: another effect before it on the layer changed their size.
#pragma once

#include "ae_effect.h"

enum : PF_Err { kStatusNotFirstFilter = 514 };

inline constexpr const char* kFirstFilterMessage =
    "This filter has to be the first filter to apply\nin a layer. If you have other filters before it, please use "
    "pre-compose.\n\nSee Nuvra Enhance User's Guide for more information";
