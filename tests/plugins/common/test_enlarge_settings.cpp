// The 2x object's values both enlarge plug-ins derive from their sliders.
#include <gtest/gtest.h>

#include "enlarge_settings.h"

namespace {

TEST(Rez2XSettings, FromTheSliders) {
  struct Case {
    Rez2XInputs in;
    float lumaThreshold, sharp;
    int nrLevel, chromaSpatial, chromaTemporal;
  };
  const Case cases[] = {
      {{}, 2.0f, 1.125f, 2, 0, 0},                     // the defaults
      {{4, 0.85f, 0.625f, 5, 3, 10}, 3.4f, 3.0f, 4, 2, 1},
      {{15, 0.7f, 0, 1, 1, 0}, 10.5f, 1.0f, 3, 1, 0},
      {{0.5f, 0.8f, 1, 3, 2, 4}, 0.4f, 2.0f, 3, 2, 0},  // exactly 0.8: level 3
      {{1, 0.6f, 1, 1, 7, 0}, 0.6f, 1.0f, 2, 2, 2},     // exactly 0.6: level 2; beyond the slider: both 2
  };
  for (const Case& c : cases) {
    const Rez2XSettings s = rez2XSettings(c.in);
    EXPECT_EQ(s.threshold, c.in.threshold);
    EXPECT_EQ(s.lumaThreshold, c.in.lumaNoiseReduction * c.in.threshold);
    EXPECT_FLOAT_EQ(s.lumaThreshold, c.lumaThreshold);
    EXPECT_EQ(s.temporal, c.in.temporal);
    EXPECT_EQ(s.sharp, c.sharp);
    EXPECT_EQ(s.nrLevel, c.nrLevel);
    EXPECT_EQ(s.chroma.spatial, c.chromaSpatial);
    EXPECT_EQ(s.chroma.temporal, c.chromaTemporal);
    EXPECT_EQ(s.grain, c.in.grain);
  }
}

}  // namespace
