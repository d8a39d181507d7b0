// A core library with the wavelet sharpener alone, counting its calls; the
// edge sharpener and everything else are missing.
extern "C" {
__attribute__((visibility("default"))) int stubCalls = 0;

__attribute__((visibility("default"))) int mrwldnRGB_1s(int, void*, int, int, int, int, int, int, int, float*, float,
                                                        float, float, float, int, int, float*, float, float, float,
                                                        float, float, int, int, float*) {
  return ++stubCalls, 1;
}
}
