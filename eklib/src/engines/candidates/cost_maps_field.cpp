// Field cost maps of the deinterlacing kernels: two costs per candidate.
#include <optional>

#include "engines/candidates/cost_map_ops.h"
#include "engines/candidates/cost_maps.h"
#include "engines/candidates/field_temporal_rows.h"

const float kFieldGauss3[3] = {0.274068624f, 0.451862752f, 0.274068624f};
const float kFieldGauss5[5] = {0.152469143f, 0.221841291f, 0.251379132f, 0.221841291f, 0.152469143f};
const float kFieldGauss9[9] = {0.081674419f, 0.101645462f, 0.118835583f, 0.130515352f, 0.134658352f,
                               0.130515352f, 0.118835583f, 0.101645462f, 0.081674419f};

namespace {

using namespace costmaps;
using Planar = PlanarImage<uint8_t>;
using Plane = Image<uint8_t>;

// The end of the field maps: costB, then costA, weighted when `weighs`,
// then offset when the offset is not 0.
template <class T>
void weighAndOffset(Image<T>& costB, Image<T>& costA, bool weighs, T weight, T offset, Roi map) {
  // Weighting comes before the offset, so with weight 96 and offset 10 a cost of 3 becomes 4 and
  // then 14. costB and costA are separate images, so the order between the two does not change
  // either result.
  if (weighs) {
    weigh<T>(out(costB), weight, map);
    weigh<T>(out(costA), weight, map);
  }
  if (offset != 0) {
    addOffset<T>(out(costB), offset, map);
    addOffset<T>(out(costA), offset, map);
  }
}

// The row form of the temporal map (field_temporal_rows.h), where it gives
// what the whole-image steps give: every window has samples, the map is at
// least 5 x 5 and the costs are exactly its size. Otherwise nothing.
template <class T>
[[nodiscard]] std::optional<field_rows::TemporalJob<T>> rowJob(In<T> refA, In<T> refB, In<T> f, In<T> g, In<T> h,
                                                               In<T> value, Size size, T weight, Image<T>& costA,
                                                               Image<T>& costB, Image<T>& candidate,
                                                               Image<T>& scratch) {
  // Any other shape goes to the whole-image steps. For a 4 x 8 map the 5x5 box rejects its size
  // and writes nothing, so costA keeps |refA - F| everywhere. A cost image larger than the map
  // would let the box, which works on the image's own size, reach past the map.
  if (size.width < 5 || size.height < 5 || costA.width != size.width || costA.height != size.height ||
      costB.width != size.width || costB.height != size.height)
    return std::nullopt;
  // A null window pointer also takes the whole-image path, where the primitive that meets it
  // returns the negative status the routine reports.
  for (const T* p : {refA.p, refB.p, f.p, g.p, h.p, value.p})
    if (p == nullptr) return std::nullopt;
  for (const T* p : {costA.data, costB.data, candidate.data, scratch.data})
    if (p == nullptr) return std::nullopt;
  using field_rows::Window;
  // The job holds only pointers and steps, and the sizes come from `size`. Window pointers are
  // already offset by at(), so the row kernels index every window from (0, 0).
  return field_rows::TemporalJob<T>{size.width,
                                    size.height,
                                    weight,
                                    Window<const T>{refA.p, refA.step},
                                    Window<const T>{refB.p, refB.step},
                                    Window<const T>{f.p, f.step},
                                    Window<const T>{g.p, g.step},
                                    Window<const T>{h.p, h.step},
                                    Window<const T>{value.p, value.step},
                                    Window<T>{costA.data, costA.step},
                                    Window<T>{costB.data, costB.step},
                                    Window<T>{candidate.data, candidate.step},
                                    Window<T>{scratch.data, scratch.step}};
}

// Runs the row form when rowJob accepts the inputs, and the whole-image sequence otherwise.
template <class T>
[[nodiscard]] int fieldTemporal(const Image<T>& refB, const Image<T>& refA, int x, int y, Size size, T weight,
                                const Image<T>& value, const Image<T>& fieldF, int fx, int fy, const Image<T>& fieldG,
                                int gx, int gy, const Image<T>& fieldH, int hx, int hy, Image<T>& costA,
                                Image<T>& costB, Image<T>& candidate, Image<T>& scratch) {
  const Roi map = roiOf(size);
  const In<T> f = at(fieldF, fx, fy), g = at(fieldG, gx, gy);
  if (const auto job = rowJob(at(refA, x, y), at(refB, x, y), f, g, at(fieldH, hx, hy), at(value, fx, fy), size,
                              weight, costA, costB, candidate, scratch)) {
    // The choice between the two row kernels is made at run time on each call. Both take the same
    // job.
    if (vpp::cpu::avx2())
      field_rows::avx2::temporalMap<T>(*job);
    else
      field_rows::temporalMap<T>(*job);
    // The row path reports success unconditionally. The whole-image path instead reports the
    // status of its final copy.
    return vpp::kOk;
  }
  absDiff<T>(at(refA, x, y), f, out(costA), map);
  absDiff<T>(at(refB, x, y), g, out(costB), map);
  // The sum saturates, at 255 for 8-bit samples: 200 + 100 gives 255.
  sum<T>(out(costA), out(costB), out(costB), map);
  boxInto<T, 5>(costB, costA);  // the two-sample ring keeps |refA - F|
  // The weight applies only after the box, so the ring of |refA - F| left by the box is weighted
  // as well.
  if (weight != 64) weigh<T>(out(costA), weight, map);
  // costB was overwritten by the sum above, so |refB - G| is computed again.
  absDiff<T>(at(refB, x, y), g, out(costB), map);
  // The candidate image serves as row scratch here. With 4 in a row and 7 in the row below, costB
  // becomes mean(4, 7) = 6, since 5.5 rounds to even.
  rowMean<T>(out(costB), out(candidate), map);
  // The scratch is free at this point, because the box wrote straight into costA.
  absDiff<T>(f, at(fieldH, hx, hy), out(scratch), map);
  // Continuing the example with |F - H| = 2, the result is mean(2, 6) = 4.
  mean<T>(out(scratch), out(costB), out(costB), map);
  if (weight != 64) weigh<T>(out(costB), weight, map);
  // The copy must come last because the candidate held the row scratch. Its status is what the
  // routine returns.
  return lastCopy<T>(at(value, fx, fy), out(candidate), map);
}

// Unlike the temporal map, this one has no row form and always runs the whole-image steps.
template <class T>
[[nodiscard]] int fieldSpatial(const Image<T>& src, const Image<T>& field, const Image<T>& ref, Size size, T weight,
                               T offset, int x, int y, int ax, int ay, int bx, int by, Image<T>& costA, Image<T>& costB,
                               Image<T>& candidate) {
  const Roi map = roiOf(size);
  const In<T> a = at(src, ax, ay), b = at(src, bx, by);
  // costB holds |ref - field(a)| only until the mean, and costA holds |ref - field(b)|.
  absDiff<T>(at(ref, x, y), at(field, ax, ay), out(costB), map);
  absDiff<T>(at(ref, x, y), at(field, bx, by), out(costA), map);
  mean<T>(out(costA), out(costB), out(costB), map);
  // The box reads the mean in costB and writes costA. costB is therefore free to take the pair
  // difference next.
  boxInto<T, 3>(costB, costA);  // the two-sample ring keeps |ref - field(b)|
  absDiff<T>(a, b, out(costB), map);
  // costA adds the same |src(a) - src(b)| that stays in costB, so costA is never below costB at
  // any pixel the box left unsmoothed.
  sum<T>(out(costB), out(costA), out(costA), map);
  // A weight of exactly 64 skips weighting, and any other value, including one below 64, scales
  // both costs.
  weighAndOffset<T>(costB, costA, weight != 64, weight, offset, map);
  // The candidate is written last. Its status is the routine's result.
  return lastMean<T>(a, b, out(candidate), map);
}

// The smoothing of costA in the planar field maps: gauss(costA) with the
// given sigma, or the fixed separable float Gaussian of the B members (a
// column pass into the scratch over the rows the kernel reaches, then a row
// pass back over the columns it reaches, both on costA's own size).
struct Smoothing {
  float sigma;
  // A null columnTaps selects the sigma path. The other four fields are then not read.
  const float* columnTaps;  // null: gauss(costA)
  int columnLen;
  const float* rowTaps;
  int rowLen;

  // costA is both the input and the output, and scratch is the intermediate. The scratch's
  // previous contents are lost either way.
  void apply(Plane& costA, Plane& scratch) const {
    if (columnTaps == nullptr) {
      // gaussApplies(sigma) decides whether gauss runs at all, so a sigma at or below the
      // threshold leaves costA as it was.
      gauss(costA, sigma, gaussApplies(sigma), scratch);
      return;
    }
    // Float taps on 8-bit maps, each pass rounded to nearest (ties to even)
    // and saturated into 8 bits. Only members without a caller use these
    // passes, so the per-sample definition of the filters serves.
    const int rc = columnLen / 2, rr = rowLen / 2, w = costA.width, h = costA.height;
    // For the temporal B member, rc = 2: on a 20 x 10 costA the pass reads all ten rows and writes
    // scratch rows 2 through 7, across all 20 columns.
    vpp::filterColumnRef<uint8_t>(at(costA, 0, rc).p, costA.step, out(scratch, 0, rc).p, scratch.step,
                               {w, h - 2 * rc}, columnTaps, columnLen, rc);
    // With rr = 4, costA columns 4 through 15 of rows 2 through 7 are rewritten. Each read falls
    // on scratch samples the column pass wrote, and the outer ring of costA keeps the unsmoothed
    // sum.
    vpp::filterRowRef<uint8_t>(at(scratch, rr, rc).p, scratch.step, out(costA, rr, rc).p, costA.step,
                            {w - 2 * rr, h - 2 * rc}, rowTaps, rowLen, rr);
  }
};

// Shared body of both planar temporal members. Only the Smoothing differs between them.
[[nodiscard]] int fieldTemporalP3(const Smoothing& smooth, const Planar& refPlanar, const Plane& refB,
                                  const Plane& refA, int x, int y, Size size, uint8_t chromaWeight, uint8_t lumaWeight,
                                  const Planar& value, const Plane& fieldF, int fx, int fy, const Planar& planarG,
                                  const Plane& fieldG, int gx, int gy, const Plane& fieldH, int hx, int hy,
                                  Plane& costA, Plane& costB, Planar& candidate, Plane& scratch) {
  const Roi map = roiOf(size);
  const In<uint8_t> f = at(fieldF, fx, fy), g = at(fieldG, gx, gy);
  absDiff<uint8_t>(at(refA, x, y), f, out(costA), map);
  absDiff<uint8_t>(at(refB, x, y), g, out(costB), map);
  // The sum goes into costA, so costB still holds |refB - G| after it.
  sum<uint8_t>(out(costB), out(costA), out(costA), map);
  // The smoothing uses scratch, so the |F - H| difference below must wait until it has finished.
  smooth.apply(costA, scratch);
  absDiff<uint8_t>(at(refB, x, y), g, out(costB), map);
  // Candidate plane 0 is the row scratch, which leaves the chroma planes free for the chroma term.
  rowMean<uint8_t>(out(costB), out(candidate, 0), map);
  absDiff<uint8_t>(f, at(fieldH, hx, hy), out(scratch), map);
  mean<uint8_t>(out(scratch), out(costB), out(costB), map);
  if (chromaApplies(chromaWeight)) {
    for (int k = 1; k <= 2; ++k)
      absDiff<uint8_t>(at(refPlanar, x, y, k), at(planarG, gx, gy, k), out(candidate, k), map);
    // Only costB receives chroma. costA stays luma alone.
    addChroma(out(candidate, 2), out(candidate, 1), chromaWeight, out(costB), map);
  }
  // Here the weight applies only above 64, so 32 leaves the costs as they are. The offset argument
  // is 0, so no offset is added.
  weighAndOffset<uint8_t>(costB, costA, lumaWeight > 64, lumaWeight, 0, map);
  int st = vpp::kOk;
  // All three candidate planes were used as scratch, so the copies come last. st keeps the status
  // of the third plane's copy.
  for (int k = 0; k < 3; ++k) st = lastCopy<uint8_t>(at(value, fx, fy, k), out(candidate, k), map);
  return st;
}

// Shared body of both planar spatial members.
[[nodiscard]] int fieldSpatialP3(const Smoothing& smooth, const Planar& src, const Plane& field, const Plane& ref,
                                 Size size, uint8_t chromaWeight, uint8_t lumaWeight, uint8_t offset, int x, int y,
                                 int ax, int ay, int bx, int by, Plane& costA, Plane& costB, Planar& candidate,
                                 Plane& scratch) {
  const Roi map = roiOf(size);
  // costB holds |ref - field(a)| only until the mean, and costA holds |ref - field(b)|.
  absDiff<uint8_t>(at(ref, x, y), at(field, ax, ay), out(costB), map);
  absDiff<uint8_t>(at(ref, x, y), at(field, bx, by), out(costA), map);
  // The mean lands in costA, which is then the smoothed image, unlike the one-plane map that boxes
  // from costB.
  mean<uint8_t>(out(costB), out(costA), out(costA), map);
  smooth.apply(costA, scratch);
  absDiff<uint8_t>(at(src, ax, ay), at(src, bx, by), out(costB), map);
  // costA receives only the luma pair difference. The chroma term below goes into costB alone.
  sum<uint8_t>(out(costB), out(costA), out(costA), map);
  if (chromaApplies(chromaWeight)) {
    for (int k = 1; k <= 2; ++k)
      absDiff<uint8_t>(at(src, ax, ay, k), at(src, bx, by, k), out(candidate, k - 1), map);
    addChroma(out(candidate, 0), out(candidate, 1), chromaWeight, out(costB), map);
  }
  // Any lumaWeight other than 64 applies, including one below 64.
  weighAndOffset<uint8_t>(costB, costA, lumaWeight != 64, lumaWeight, offset, map);
  // meanPlanes overwrites all three candidate planes, which is why it comes after the chroma term
  // that used them as scratch.
  return meanPlanes(src, ax, ay, src, bx, by, candidate, map);
}

}  // namespace

int fieldCostTemporal_8uP3(const Planar& refPlanar, const Plane& refB, const Plane& refA, int x, int y, Size size,
                           float sigma, uint8_t chromaWeight, uint8_t lumaWeight, const Planar& value,
                           const Plane& fieldF, int fx, int fy, const Planar& planarG, const Plane& fieldG, int gx,
                           int gy, const Planar&, const Plane& fieldH, int hx, int hy, Plane& costA, Plane& costB,
                           Planar& candidate, Plane& scratch) {
  // The sigma path: null taps make apply() call gauss with this sigma. The unnamed planar argument
  // is not read.
  return fieldTemporalP3({sigma, nullptr, 0, nullptr, 0}, refPlanar, refB, refA, x, y, size, chromaWeight,
                         lumaWeight, value, fieldF, fx, fy, planarG, fieldG, gx, gy, fieldH, hx, hy, costA, costB,
                         candidate, scratch);
}

int fieldCostTemporalB_8uP3(const Planar& refPlanar, const Plane& refB, const Plane& refA, int x, int y, Size size,
                            float, uint8_t chromaWeight, uint8_t lumaWeight, const Planar& value, const Plane& fieldF,
                            int fx, int fy, const Planar& planarG, const Plane& fieldG, int gx, int gy, const Planar&,
                            const Plane& fieldH, int hx, int hy, Plane& costA, Plane& costB, Planar& candidate,
                            Plane& scratch) {
  // The fixed taps replace sigma, whose argument is ignored: a 5-tap column pass and a 9-tap row
  // pass.
  return fieldTemporalP3({0.0f, kFieldGauss5, 5, kFieldGauss9, 9}, refPlanar, refB, refA, x, y, size, chromaWeight,
                         lumaWeight, value, fieldF, fx, fy, planarG, fieldG, gx, gy, fieldH, hx, hy, costA, costB,
                         candidate, scratch);
}

int fieldCostSpatial_8uP3(const Planar& src, const Plane& field, const Plane& ref, Size size, float sigma,
                          uint8_t chromaWeight, uint8_t lumaWeight, uint8_t offset, int x, int y, int ax, int ay,
                          int bx, int by, Plane& costA, Plane& costB, Planar& candidate, Plane& scratch) {
  // The sigma path, as in the temporal member.
  return fieldSpatialP3({sigma, nullptr, 0, nullptr, 0}, src, field, ref, size, chromaWeight, lumaWeight, offset, x, y,
                        ax, ay, bx, by, costA, costB, candidate, scratch);
}

int fieldCostSpatialB_8uP3(const Planar& src, const Plane& field, const Plane& ref, Size size, float,
                           uint8_t chromaWeight, uint8_t lumaWeight, uint8_t offset, int x, int y, int ax, int ay,
                           int bx, int by, Plane& costA, Plane& costB, Planar& candidate, Plane& scratch) {
  // A 3-tap column pass and a 5-tap row pass. The sigma argument is ignored.
  return fieldSpatialP3({0.0f, kFieldGauss3, 3, kFieldGauss5, 5}, src, field, ref, size, chromaWeight, lumaWeight,
                        offset, x, y, ax, ay, bx, by, costA, costB, candidate, scratch);
}

template <class T>
int fieldCostTemporal(const Image<T>& /*keptField*/, const Image<T>& refB, const Image<T>& refA, int x, int y,
                      Size size, T weight, const Image<T>& value, const Image<T>& fieldF, int fx, int fy,
                      const Image<T>& /*keptG*/, const Image<T>& fieldG, int gx, int gy, const Image<T>& /*keptH*/,
                      const Image<T>& fieldH, int hx,
                      int hy, Image<T>& costA, Image<T>& costB, Image<T>& candidate, Image<T>& scratch) {
  // The kept images are dropped here, so the body and the row form never see them.
  return fieldTemporal(refB, refA, x, y, size, weight, value, fieldF, fx, fy, fieldG, gx, gy, fieldH, hx, hy, costA,
                       costB, candidate, scratch);
}
// Explicit instantiations provide the definitions that the header's _8u and _16s function-pointer
// constants refer to.
template int fieldCostTemporal<uint8_t>(const Image<uint8_t>&, const Image<uint8_t>&, const Image<uint8_t>&, int, int, Size, uint8_t,
                                   const Image<uint8_t>&, const Image<uint8_t>&, int, int, const Image<uint8_t>&, const Image<uint8_t>&,
                                   int, int, const Image<uint8_t>&, const Image<uint8_t>&, int, int, Image<uint8_t>&, Image<uint8_t>&,
                                   Image<uint8_t>&, Image<uint8_t>&);
template int fieldCostTemporal<int16_t>(const Image<int16_t>&, const Image<int16_t>&, const Image<int16_t>&, int, int, Size, int16_t,
                                   const Image<int16_t>&, const Image<int16_t>&, int, int, const Image<int16_t>&, const Image<int16_t>&,
                                   int, int, const Image<int16_t>&, const Image<int16_t>&, int, int, Image<int16_t>&, Image<int16_t>&,
                                   Image<int16_t>&, Image<int16_t>&);

template <class T>
int fieldCostSpatial(const Image<T>& src, const Image<T>& field, const Image<T>& ref, Size size, T weight, T offset,
                     int x, int y, int ax, int ay, int bx, int by, Image<T>& costA, Image<T>& costB,
                     Image<T>& candidate) {
  // Forwards every argument unchanged.
  return fieldSpatial(src, field, ref, size, weight, offset, x, y, ax, ay, bx, by, costA, costB, candidate);
}
// Explicit instantiations for the header's fieldCostSpatial_8u and fieldCostSpatial_16s constants.
template int fieldCostSpatial<uint8_t>(const Image<uint8_t>&, const Image<uint8_t>&, const Image<uint8_t>&, Size, uint8_t, uint8_t, int, int,
                                  int, int, int, int, Image<uint8_t>&, Image<uint8_t>&, Image<uint8_t>&);
template int fieldCostSpatial<int16_t>(const Image<int16_t>&, const Image<int16_t>&, const Image<int16_t>&, Size, int16_t, int16_t, int, int,
                                  int, int, int, int, Image<int16_t>&, Image<int16_t>&, Image<int16_t>&);
