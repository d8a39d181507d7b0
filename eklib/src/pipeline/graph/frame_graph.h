// The frame graph of a video object: frames that cache one image with the
// time it belongs to, the input lists that connect them, and the dependency
// records that say which input times an output time needs.
//
// A frame asked for a time within its tolerance of its cached time answers
// from the cache; otherwise it brings its inputs up to date (reusing, by
// swapping, inputs that already hold a needed time, and evaluating the input
// farthest outside the needed window when one must be replaced), then
// computes itself. Source frames have neither inputs nor a dependency record.
//
// Ownership: frames do not own their inputs or dependency records; the video
// object owns every frame, list and record (one list or record may serve
// several frames). A graph belongs to one video object and is used by one
// thread at a time; nothing here locks.
//
// Arithmetic on times is done in 64 bits: a needed time that does not fit a
// 32-bit time counts as missing (its input reads as "no frame") and is never
// requested. A frame holding TIME_NONE never answers from the cache, and a
// frame whose evaluation fails, by status or by exception, is left uncached.
#pragma once

#include <cstdint>

#include "vidproc.h"

// Marks a frame that caches nothing and an empty or missing needed time.
// Readers of times treat every negative time as "no frame".
inline constexpr int32_t TIME_NONE = static_cast<int32_t>(0xC0000000u);

// Capacity of input lists and dependency records.
inline constexpr int kMaxGraphItems = 32;

class Frame;

struct FrameList {
  int count = 0;  // items in use
  Frame* items[kMaxGraphItems] = {};

  // items[i] for 0 <= i < count, else NULL.
  Frame* get(int i) const;
  // 1 when each of the first n items (n <= count) holds a time >= 0, else 0.
  [[nodiscard]] int allTimesValid(int n) const;
};

class DependTimes {
 public:
  int count = 0;                        // needed times: 7 for 2x, 5 for deinterlacing
  int32_t times[kMaxGraphItems];        // times[0] earliest; all TIME_NONE at creation
  int32_t step = 0;                     // distance between two source frames
  int fieldFlag = 0;                    // deinterlacing: field of the centre frame

  DependTimes(int n, int32_t frameStep);
  virtual ~DependTimes() = default;

  // Fills times[0..count-1] (and fieldFlag) for output time t. The base record
  // cannot: ERR_NOT_IMPLEMENTED, nothing changed.
  [[nodiscard]] virtual int computeTimes(int32_t t);
};

// Seven times centred on the source frame nearest to t; a remainder of
// exactly half a step counts toward the earlier frame. A step below 1 is
// refused with ERR_BAD_2X_DEPENDS, nothing changed.
class DependTimes2X : public DependTimes {
 public:
  explicit DependTimes2X(int32_t frameStep, int n = 7) : DependTimes(n, frameStep) {}
  int computeTimes(int32_t t) override;
};

// Five times centred on frame q = t / step while the remainder is below three
// quarters of a step, else on frame q + 1; fieldFlag 0 in the middle half of
// the step (the second field of frame q), 1 within a quarter step of a frame
// time. A step below 1 is refused with ERR_BAD_DI_DEPENDS, nothing changed.
class DependTimesDI : public DependTimes {
 public:
  explicit DependTimesDI(int32_t frameStep, int n = 5) : DependTimes(n, frameStep) {}
  int computeTimes(int32_t t) override;
};

class Frame {
 public:
  int32_t time = TIME_NONE;      // time of the cached content
  int32_t tolerance = 0;         // a request within +-tolerance of `time` is a hit
  FrameList* inputs = nullptr;   // NULL for source frames
  DependTimes* deps = nullptr;   // NULL for source frames

  Frame() = default;
  Frame(int32_t tol, FrameList* in, DependTimes* dep) : tolerance(tol), inputs(in), deps(dep) {}
  virtual ~Frame() = default;
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  // Makes the content valid for time t: 0 when the frame holds t, or when
  // no source frame exists at the times it needs (the frame then stays
  // uncached); else the first non-zero status met, the frame uncached: an
  // input's, or a cancel of the host's as it answered, whatever its value.
  // An exception leaves the frame uncached and passes on.
  [[nodiscard]] int getFrame(int32_t t);

  // Uncaches the frame and, recursively, every frame reachable through its
  // inputs.
  void invalidate();

  // True when the frame caches content within its tolerance of t.
  [[nodiscard]] bool holds(int64_t t) const;

  // Computes the content from the inputs, which getFrame has evaluated at the
  // times of `deps` and ordered so that input i holds times[i]. The base
  // frame cannot: ERR_NOT_IMPLEMENTED. ERR_FRAME_UNAVAILABLE means "no frame
  // at this time" and is no failure, unless computeFrame returned it through
  // cancelledBy.
  [[nodiscard]] virtual int computeFrame();

 protected:
  // What computeFrame returns when the host's progress callback answered
  // non-zero: the answer, which getFrame passes up as it is. A host may
  // cancel with any value, ERR_FRAME_UNAVAILABLE among them, and a cancel
  // read as "no frame at this time" would be answered as success with
  // nothing written.
  [[nodiscard]] int cancelledBy(int answer) {
    cancelled_ = answer != 0;
    return answer;
  }

 private:
  [[nodiscard]] int evaluateInputs();

  bool cancelled_ = false;  // the last computeFrame returned a host's cancel
};
