// The path of a file beside the module that holds a given address, for the
// plug-ins that open the core library from their own directory: the loader
// takes the search path of whoever calls dlopen, which an interposed dlopen
// (as under the sanitizers) changes.
#pragma once

#include <string>

// dir(module of `address`)/file when that file exists, else empty.
std::string fileBesideModule(const void* address, const char* file);
