// The frames of a PNG sequence as a host reads them: decoded on threads of
// their own a few frames ahead of the render, in the layout the render last
// asked for, so that reading overlaps the plug-in's work and a frame asked
// for again (as a video object's neighbours are) is not read twice. The
// first frames may be read before the render asks for any, while the
// plug-in loads (expect()), several at once: an effect that looks ahead
// needs them all for its first output.
//
// Thread safety: one caller at a time (the render thread); the read-ahead
// threads are private. Frames are kept while they stay near the newest one
// asked for.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame_source.h"
#include "recycler.h"

namespace vphost {

class PngSource : public FrameSource {
 public:
  // `ahead`: frames read ahead of the last one asked for (0: none, no
  // thread), on `readers` threads.
  PngSource(std::vector<std::string> files, int width, int height, int ahead = 2, int readers = 1);
  ~PngSource() override;
  PngSource(const PngSource&) = delete;
  PngSource& operator=(const PngSource&) = delete;

  int count() const override { return static_cast<int>(files_.size()); }
  int width() const override { return width_; }
  int height() const override { return height_; }
  bool load(int index, Frame& frame, std::string& error) override;
  bool loadInto(int index, const PixelView& dst, std::string& error) override;
  const std::string& file(int index) const { return files_.at(static_cast<size_t>(index)); }
  // Starts reading the first frames in `layout` (its data unused), the
  // layout the render is expected to ask for; another layout asked for
  // later only costs the frames read for this one.
  void expect(const PixelView& layout);

 private:
  struct Slot {
    enum class State { kQueued, kReading, kReady, kFailed } state = State::kQueued;
    std::shared_ptr<std::vector<uint8_t>> pixels;  // from buffers_
    PixelView view;
    std::string error;
  };
  void readAhead();
  bool sameLayout(const PixelView& v) const;
  void schedule(int index);
  void useLayout(const PixelView& layout);

  std::vector<std::string> files_;
  int width_, height_;
  int ahead_;
  PixelView layout_;  // data unused: the type, scale and order frames are kept in
  bool haveLayout_ = false;
  std::mutex lock_;
  std::condition_variable changed_;
  std::map<int, std::shared_ptr<Slot>> slots_;
  int newest_ = -1;  // the newest frame asked for: the kept frames follow it
  bool stop_ = false;
  // The storage of frames dropped from the window, read into again: a
  // frame of fresh memory costs a page fault every 4 KiB.
  Recycler<std::vector<uint8_t>> buffers_{4};
  std::vector<std::thread> readers_;
};

}  // namespace vphost
