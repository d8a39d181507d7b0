// The ziggurat's layers: layer 0 is the base (the rectangle under the tail
// start together with the tail), every layer has the same area kArea.
#include <cmath>

#include "vpp/noise.h"

namespace vpp {
namespace {

constexpr double kArea = 9.91256303526217e-3;

ZigguratTables build() {
  ZigguratTables t{};
  constexpr int n = ZigguratTables::kLayers;
  double f = std::exp(-0.5 * ZigguratTables::kTail * ZigguratTables::kTail);
  t.x[0] = kArea / f;
  t.x[1] = ZigguratTables::kTail;
  t.x[n] = 0.0;
  for (int i = 2; i < n; ++i) {
    t.x[i] = std::sqrt(-2.0 * std::log(kArea / t.x[i - 1] + f));
    f = std::exp(-0.5 * t.x[i] * t.x[i]);
  }
  for (int i = 0; i < n; ++i) t.ratio[i] = t.x[i + 1] / t.x[i];
  return t;
}

}  // namespace

const ZigguratTables& zigguratTables() {
  static const ZigguratTables tables = build();
  return tables;
}

}  // namespace vpp
