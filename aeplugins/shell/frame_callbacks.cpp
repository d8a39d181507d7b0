/*
 * The two callbacks the core library calls, each with the effect's PF_InData as context.
 * cb_getFrame checks out the input layer at a given time, reports its sample depth, copies its
 * pixels into the caller's buffer when one is given, and checks the layer back in on every path
 * after checkout. cb_Prog counts progress in the sequence data and passes the count to the host.
 * Each callback catches its own exceptions and returns them as statuses.
 */
#include "frame_callbacks.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core_library.h"
#include "sequence_data.h"

namespace {

// Byte offsets are computed in 64 bits, so y times the row step cannot overflow int on tall
// frames.
uint8_t* rowAt(void* base, int64_t step, int64_t y) { return static_cast<uint8_t*>(base) + y * step; }

void copyDeep(const PF_LayerDef& world, void* dst, int dstRowBytes, int width, int height) {
  for (int y = 0; y < height; ++y) {
    const auto* s = reinterpret_cast<const uint16_t*>(rowAt(world.data, world.rowbytes, y));
    auto* d = reinterpret_cast<uint16_t*>(rowAt(dst, dstRowBytes, y));
    for (int x = 0; x < width; ++x)
      for (int c = 1; c < 4; ++c) {
        const uint16_t v = s[4 * x + c];
        // Copies channels 1 to 3 of each four-sample pixel and leaves sample 0 as it was. Any
        // value with the top bit set is clamped: 32768 and 40000 both become 32767, while 1200
        // stays 1200.
        d[4 * x + c] = v & 0x8000u ? 32767 : v;
      }
  }
}

void copy8(const PF_LayerDef& world, void* dst, int dstRowBytes, int height) {
  // Each row copies the smaller of the two row sizes.
  const size_t n = static_cast<size_t>(std::min(world.rowbytes, dstRowBytes));
  for (int y = 0; y < height; ++y) std::memcpy(rowAt(dst, dstRowBytes, y), rowAt(world.data, world.rowbytes, y), n);
}

}  // namespace

int cb_getFrame(void* ctx, int32_t time, void* dst, int dstRowBytes, int width, int height,
                int* bytesPerSample) {
  try {
    auto* in_data = static_cast<PF_InData*>(ctx);
    if (in_data == nullptr) return kStatusNoFrame;
    // The time is checked before the host is asked for anything, so an out-of-range time costs no
    // checkout.
    if (time < 0 || time > in_data->total_time) return kStatusNoFrame;
    PF_ParamDef param{};
    const PF_Err err = in_data->inter.checkout_param(in_data->effect_ref, 0, time, in_data->time_step,
                                                     in_data->time_scale, &param);
    if (err != PF_Err_NONE) {
      // The parameter is checked in even when checkout failed.
      in_data->inter.checkin_param(in_data->effect_ref, &param);
      return err;
    }
    const PF_LayerDef& world = param.u.ld;
    const bool deep = (world.world_flags & PF_WorldFlag_DEEP) != 0;
    // The depth is reported before the size check, so the caller learns it even when the answer is
    // a size mismatch.
    if (bytesPerSample != nullptr) *bytesPerSample = deep ? 2 : 1;
    if (world.width != width || world.height != height || world.data == nullptr) {
      in_data->inter.checkin_param(in_data->effect_ref, &param);
      return kStatusWrongSize;
    }
    // A null dst makes the call a probe: only size and depth are checked.
    if (dst != nullptr) {
      if (deep)
        copyDeep(world, dst, dstRowBytes, width, height);
      else
        copy8(world, dst, dstRowBytes, height);
    }
    in_data->inter.checkin_param(in_data->effect_ref, &param);
    return 0;
  } catch (int status) {
    return status;
  } catch (const std::bad_alloc&) {
    return PF_Err_OUT_OF_MEMORY;
  } catch (...) {
    return PF_Err_INTERNAL_STRUCT_DAMAGED;
  }
}

int cb_Prog(void* ctx) {
  try {
    auto* in_data = static_cast<PF_InData*>(ctx);
    SequenceData* seq = in_data != nullptr ? lockSequenceData(in_data) : nullptr;
    if (seq == nullptr) return kStatusNoCoreFunction;
    seq->progressCount += 1;
    // The total only grows. With count 5 and total 4, the total becomes 5 and the host is told 5
    // of 5.
    if (seq->progressCount > seq->progressMax) seq->progressMax = seq->progressCount;
    return in_data->inter.progress(in_data->effect_ref, seq->progressCount, seq->progressMax);
  } catch (int status) {
    return status;
  } catch (...) {
    // Any exception, including a thrown int from an inner step that is not caught above, ends as
    // out of memory.
    return PF_Err_OUT_OF_MEMORY;
  }
}
