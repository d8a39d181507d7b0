// Evaluation of the frame graph: the time-keyed cache, the input reuse by
// swaps and the victim choice.
#include "pipeline/graph/frame_graph.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "image/core/assured.h"

namespace {

// True when a cached time lies within tol of a needed time. An empty frame
// holds nothing, whatever the needed time.
[[nodiscard]] bool within(int32_t cached, int64_t need, int32_t tol) {
  if (cached == TIME_NONE) return false;
  const int64_t d = static_cast<int64_t>(cached) - need;
  return -static_cast<int64_t>(tol) <= d && d <= static_cast<int64_t>(tol);
}

// A needed time as a 32-bit time, or TIME_NONE (missing) when it does not fit.
[[nodiscard]] int32_t neededTime(int64_t v) {
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return TIME_NONE;
  return static_cast<int32_t>(v);
}

// times[i] = first + i * step, each checked.
void fillTimes(DependTimes& d, int64_t first) {
  for (int i = 0; i < d.count; ++i) d.times[i] = neededTime(first + static_cast<int64_t>(i) * d.step);
}

}  // namespace

// ---- FrameList -------------------------------------------------------------------------

Frame* FrameList::get(int i) const { return (i >= 0 && i < count && i < kMaxGraphItems) ? items[i] : nullptr; }

int FrameList::allTimesValid(int n) const {
  for (int i = 0; i < n; ++i) {
    const Frame* f = get(i);
    if (f == nullptr || f->time < 0) return 0;
  }
  return 1;
}

// ---- dependency records ------------------------------------------------------------------

DependTimes::DependTimes(int n, int32_t frameStep) : count(std::clamp(n, 0, kMaxGraphItems)), step(frameStep) {
  std::fill(times, times + kMaxGraphItems, TIME_NONE);
}

int DependTimes::computeTimes(int32_t) { return ERR_NOT_IMPLEMENTED; }

int DependTimes2X::computeTimes(int32_t t) {
  if (step < 1) return ERR_BAD_2X_DEPENDS;
  const int64_t s = step;
  const int64_t q = t / s, r = t - q * s, base = q * s, half = s / 2;
  fillTimes(*this, r > half ? base - 2 * s : base - 3 * s);
  return 0;
}

int DependTimesDI::computeTimes(int32_t t) {
  if (step < 1) return ERR_BAD_DI_DEPENDS;
  const int64_t s = step;
  const int64_t q = t / s, r = t - q * s, base = q * s;
  const int64_t quarter = s / 4, threeQuarters = (3 * s) / 4;
  int64_t first;
  if (r < quarter) {
    fieldFlag = 1;
    first = base - 2 * s;
  } else if (r < threeQuarters) {
    fieldFlag = 0;
    first = base - 2 * s;
  } else {
    fieldFlag = 1;
    first = base - s;
  }
  fillTimes(*this, first);
  return 0;
}

// ---- Frame ---------------------------------------------------------------------------------

bool Frame::holds(int64_t t) const { return within(time, t, tolerance); }

int Frame::computeFrame() { return ERR_NOT_IMPLEMENTED; }

int Frame::getFrame(int32_t t) {
  if (holds(t)) return 0;
  time = t;
  try {
    if (inputs != nullptr && deps != nullptr) {
      int rc = deps->computeTimes(t);
      if (rc == 0) rc = evaluateInputs();
      // An input answers ERR_FRAME_UNAVAILABLE only as a host's cancel: its
      // own "no frame" it reports as 0, uncached.
      if (rc != 0) {
        time = TIME_NONE;
        return rc;
      }
    }
    cancelled_ = false;
    const int rc = computeFrame();
    if (rc == 0) return 0;
    time = TIME_NONE;
    return rc == ERR_FRAME_UNAVAILABLE && !cancelled_ ? 0 : rc;
  } catch (...) {
    time = TIME_NONE;
    throw;
  }
}

// Slot i ends holding the input for times[i]. An input already holding a
// needed time is moved there by a swap; otherwise the item to evaluate is an
// empty item after slot i, else the one farthest outside the needed window
// (the item in slot i itself when it is the last). A missing time is never
// requested: the chosen item is emptied instead.
int Frame::evaluateInputs() {
  FrameList& list = *inputs;
  const int32_t tol = tolerance;
  for (int i = 0; i < deps->count && i < list.count && i < kMaxGraphItems; ++i) {
    const int32_t need = deps->times[i];
    const bool missing = need == TIME_NONE;
    Frame*& slot = list.items[i];
    if (!missing) {
      if (within(slot->time, need, tol)) continue;
      int found = -1;
      for (int j = i + 1; j < list.count && found < 0; ++j)
        if (within(list.items[j]->time, need, tol)) found = j;
      if (found >= 0) {
        std::swap(slot, list.items[found]);
        continue;
      }
    } else if (slot->time == TIME_NONE) {
      continue;
    }
    if (slot->time != TIME_NONE) {
      int victim = i;
      for (int j = i + 1; j < list.count; ++j)
        if (list.items[j]->time == TIME_NONE) {
          victim = j;
          break;
        }
      if (victim == i) {
        const int64_t lo = deps->times[0], hi = deps->times[std::max(deps->count - 1, 0)];
        int64_t best = std::numeric_limits<int64_t>::min();
        for (int j = i + 1; j < list.count; ++j) {
          const int64_t tj = list.items[j]->time;
          const int64_t score = std::max(lo - tj, tj - hi);
          if (score > best) {
            best = score;
            victim = j;
          }
        }
      }
      std::swap(slot, list.items[victim]);
    }
    if (missing) {
      slot->time = TIME_NONE;
      continue;
    }
    if (const int rc = slot->getFrame(need); rc != 0) return rc;
  }
  return 0;
}

void Frame::invalidate() {
  time = TIME_NONE;
  if (inputs != nullptr)
    for (int i = 0; i < inputs->count && i < kMaxGraphItems; ++i)
      if (inputs->items[i] != nullptr) inputs->items[i]->invalidate();
}
