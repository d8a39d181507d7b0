// The parameter records: layout, Init's defaults, and the change rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "pipeline/params/video_params.h"
#include "vidproc.h"

namespace {

TEST(VideoParams, LayoutAndDefaults) {
  // These byte offsets fix the layout of both records, so reordering fields or changing a field's
  // type fails here.
  EXPECT_EQ(offsetof(Rez2XParams, threshold), 0u);
  EXPECT_EQ(offsetof(Rez2XParams, sharpEdge), 16u);
  EXPECT_EQ(offsetof(Rez2XParams, grain), 32u);
  EXPECT_EQ(offsetof(DIParams, threshold), 8u);
  EXPECT_EQ(offsetof(DIParams, balance), 16u);
  // Default construction must give exactly these values, because the float comparisons have no
  // tolerance.
  const Rez2XParams r;
  EXPECT_EQ(r.threshold, 4.0f);
  EXPECT_EQ(r.lumaThreshold, 0.0f);
  EXPECT_EQ(r.temporal, 0.65f);
  EXPECT_EQ(r.sharpKernel, 1.1f);
  EXPECT_EQ(r.sharpEdge, 1.1f);
  EXPECT_EQ(r.nrLevel, 3);
  EXPECT_EQ(r.chromaSpatial, 1);
  EXPECT_EQ(r.chromaTemporal, 0);
  EXPECT_EQ(r.grain, 0);
  const DIParams d;
  EXPECT_EQ(d.lowerFieldFirst, 1);
  EXPECT_EQ(d.motionCandidates, 2);
  EXPECT_EQ(d.threshold, 4.0f);
  EXPECT_EQ(d.fusion, 0.03f);
  EXPECT_EQ(d.balance, 0.65f);
}

TEST(VideoParams, ThresholdIsStoredAtLeastHalf) {
  // Anything below 0.5 is stored as 0.5, and so are negative values and NaN. Values of 0.5 or more
  // are stored unchanged, as 4.08 shows.
  EXPECT_EQ(storedRez2XThreshold(0.3f), 0.5f);
  EXPECT_EQ(storedRez2XThreshold(-7.0f), 0.5f);
  EXPECT_EQ(storedRez2XThreshold(std::nanf("")), 0.5f);
  EXPECT_EQ(storedRez2XThreshold(0.5f), 0.5f);
  EXPECT_EQ(storedRez2XThreshold(4.08f), 4.08f);
}

// The numbers plug-ins see: the pipeline's status codes, the callbacks'
// answers and the objects' type ids.
TEST(VideoParams, StatusCodesCallbackAnswersAndTypeIds) {
  // Each pair is a constant and the number it must equal, so renumbering any code, callback answer
  // or type id fails here.
  const std::pair<int, int> codes[] = {
      {ERR_FRAME_UNAVAILABLE, 2048}, {ERR_FRAME_CANCELLED, 2049}, {ERR_NOT_IMPLEMENTED, 2051},
      {ERR_NO_FRAME_CALLBACK, 2052}, {ERR_BAD_PLANE, 2055},       {ERR_BAD_HANDLE, 2057},
      {ERR_FRAME_FETCH, 2058},       {ERR_BAD_DEPTH, 2059},       {ERR_BAD_2X_DEPENDS, 2060},
      {ERR_BAD_CHROMA_MODE, 2061},   {ERR_BAD_DI_DEPENDS, 2062},  {KX_CB_NO_FRAME, 9901},
      {KX_CB_INTERRUPTED, 517},      {KX_ID_REZ2X_8U, 63957},     {KX_ID_REZ2X_16U, 63958},
      {KX_ID_REZDI2X_8U, 64057},     {KX_ID_REZDI2X_16U, 64058},  {KX_ID_DEINTERLACE_8U, 63857},
      {KX_ID_DEINTERLACE_16U, 63858}};
  for (const auto& [code, value] : codes) EXPECT_EQ(code, value);
}

// One change at a time against the defaults: (what, changed?).
TEST(VideoParams, ChangeRules) {
  // Each case edits one field of a default record through a captureless lambda, which converts to
  // the function pointer.
  struct Case { const char* what; void (*edit)(Rez2XParams&); bool changed; };
  // Threshold moves of 0.08 and 0.15 fall on either side of its bound. chromaSpatial is not
  // compared at all, so even a large change to it counts as unchanged.
  const Case rez[] = {
      {"threshold +0.08", [](Rez2XParams& p) { p.threshold = 4.08f; }, false},
      {"threshold +0.15", [](Rez2XParams& p) { p.threshold = 4.15f; }, true},
      {"luma threshold +0.2", [](Rez2XParams& p) { p.lumaThreshold = 0.2f; }, true},
      {"temporal +0.04", [](Rez2XParams& p) { p.temporal = 0.69f; }, false},
      {"temporal -0.06", [](Rez2XParams& p) { p.temporal = 0.59f; }, true},
      {"sharp kernel +0.03", [](Rez2XParams& p) { p.sharpKernel = 1.13f; }, true},
      {"sharp kernel +0.01", [](Rez2XParams& p) { p.sharpKernel = 1.11f; }, false},
      {"sharp edge -0.03", [](Rez2XParams& p) { p.sharpEdge = 1.07f; }, true},
      {"nr level", [](Rez2XParams& p) { p.nrLevel = 2; }, true},
      {"chroma temporal", [](Rez2XParams& p) { p.chromaTemporal = 1; }, true},
      {"grain", [](Rez2XParams& p) { p.grain = 3; }, true},
      {"chroma spatial (a source-frame setting)", [](Rez2XParams& p) { p.chromaSpatial = 3; }, false},
  };
  for (const Case& c : rez) {
    Rez2XParams p;
    c.edit(p);
    EXPECT_EQ(rez2XValuesChanged(Rez2XParams{}, p), c.changed) << c.what;
  }
  struct DiCase { const char* what; void (*edit)(DIParams&); bool changed; };
  const DiCase di[] = {
      {"field order", [](DIParams& p) { p.lowerFieldFirst = 0; }, true},
      {"motion candidates", [](DIParams& p) { p.motionCandidates = 3; }, true},
      {"threshold +0.04", [](DIParams& p) { p.threshold = 4.04f; }, false},
      {"threshold +0.06", [](DIParams& p) { p.threshold = 4.06f; }, true},
      {"fusion +0.005", [](DIParams& p) { p.fusion = 0.035f; }, false},
      {"fusion +0.02", [](DIParams& p) { p.fusion = 0.05f; }, true},
      {"balance -0.1", [](DIParams& p) { p.balance = 0.55f; }, true},
  };
  for (const DiCase& c : di) {
    DIParams p;
    c.edit(p);
    EXPECT_EQ(diValuesChanged(DIParams{}, p), c.changed) << c.what;
  }
  // Identical records never count as changed.
  EXPECT_FALSE(rez2XValuesChanged(Rez2XParams{}, Rez2XParams{}));
  EXPECT_FALSE(diValuesChanged(DIParams{}, DIParams{}));
}

// Each float field at its own bound: from a stored 0, the largest float
// whose distance (widened to double) is not above the bound changes nothing,
// the next float up changes, either sign.
template <class Record>
struct BoundCase {
  const char* what;
  // A pointer to a float member, so one loop can set any float field of the record.
  float Record::*field;
  double bound;
};

template <class Record, size_t N>
void expectFloatBounds(const BoundCase<Record> (&cases)[N], bool (*changed)(const Record&, const Record&)) {
  Record zero;
  // Every tested field starts at 0 in both records, so each case measures only its own field's
  // distance from 0.
  for (const auto& c : cases) zero.*c.field = 0.0f;
  for (const auto& c : cases) {
    // For a bound of 0.1, the cast gives 0.1f, which is slightly above 0.1 as a double, so lo
    // steps down one float. The loop below expects lo unchanged and hi, the next float up,
    // changed.
    float lo = static_cast<float>(c.bound);
    if (static_cast<double>(lo) > c.bound) lo = std::nextafter(lo, 0.0f);
    const float hi = std::nextafter(lo, 1.0f);
    // The negative sign checks that the distance counts in either direction.
    for (const float sign : {1.0f, -1.0f}) {
      Record next = zero;
      next.*c.field = sign * lo;
      EXPECT_FALSE(changed(zero, next)) << c.what << " " << next.*c.field;
      next.*c.field = sign * hi;
      EXPECT_TRUE(changed(zero, next)) << c.what << " " << next.*c.field;
    }
  }
}

TEST(VideoParams, ChangeBoundOfEveryFloatField) {
  const BoundCase<Rez2XParams> rez[] = {{"threshold", &Rez2XParams::threshold, 0.1},
                                        {"luma threshold", &Rez2XParams::lumaThreshold, 0.1},
                                        {"temporal", &Rez2XParams::temporal, 0.05},
                                        {"sharp kernel", &Rez2XParams::sharpKernel, 0.02},
                                        {"sharp edge", &Rez2XParams::sharpEdge, 0.02}};
  expectFloatBounds(rez, &rez2XValuesChanged);
  const BoundCase<DIParams> di[] = {{"threshold", &DIParams::threshold, 0.05},
                                    {"fusion", &DIParams::fusion, 0.01},
                                    {"balance", &DIParams::balance, 0.05}};
  expectFloatBounds(di, &diValuesChanged);
}

// A change within the bounds is stored only while nothing made with the
// stored values is cached; a change beyond them always, and asks for the
// frames to be recomputed.
TEST(VideoParams, DeinterlacingValuesAreStoredOverCachedFramesOnlyWhenChanged) {
  // next holds the incoming values, anyCached says whether cached frames exist, recompute is the
  // expected answer and storedFusion the expected fusion afterwards.
  struct Row {
    DIParams next;
    bool anyCached, recompute;
    float storedFusion;
  };
  const DIParams base{0, 2, 5.0f, 0.03f, 0.65f};
  // Fusion 0.025 lies 0.005 from the stored 0.03, inside the 0.01 bound, while 0.045 lies 0.015
  // away, beyond it. The last row changes motionCandidates, an int field, which counts as beyond
  // the bound.
  const std::vector<Row> rows = {
      {{0, 2, 5.0f, 0.025f, 0.65f}, false, false, 0.025f},  // nothing cached: stored
      {{0, 2, 5.0f, 0.025f, 0.65f}, true, false, 0.03f},    // within the bound over cached frames: kept
      {{0, 2, 5.0f, 0.045f, 0.65f}, true, true, 0.045f},    // beyond it
      {{0, 3, 5.0f, 0.025f, 0.65f}, true, true, 0.025f},    // an int field
  };
  for (const Row& r : rows) {
    DIParams stored = base;
    // storeDIValues answers whether the cached frames must be recomputed.
    EXPECT_EQ(storeDIValues(stored, r.next, r.anyCached), r.recompute) << r.next.fusion << " " << r.anyCached;
    EXPECT_EQ(stored.fusion, r.storedFusion);
    // motionCandidates takes the new value whenever it is stored; otherwise it stays at the base
    // value 2.
    EXPECT_EQ(stored.motionCandidates, r.recompute || !r.anyCached ? r.next.motionCandidates : 2);
  }
}

}  // namespace
