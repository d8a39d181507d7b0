// The shared library's own translation unit: the export functions live in the
// exports_*.cpp files beside it, one file per family.
#include "export.h"
