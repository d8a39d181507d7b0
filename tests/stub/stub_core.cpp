// A core library with only some of the exports: the colour conversion to
// AYCbCr, the AYCbCr edge step and the handle release, each counting its
// calls. The RGB edge sharpener and the conversion back are missing.
#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {
__attribute__((visibility("default"))) int stubCalls = 0;
__attribute__((visibility("default"))) int stubFreed = 0;
}

STUB_EXPORT int ekARGB2AYCbCr(int, void*, int, int, int) { return ++stubCalls, 1; }

STUB_EXPORT int ekAYCbCrEdge(int, void*, int, int, int, double, double, double, double, double, double, double, int,
                             int, double, double, double, int) {
  return ++stubCalls, 1;
}

STUB_EXPORT int kxObjFree(void*) { return ++stubFreed, 1; }
