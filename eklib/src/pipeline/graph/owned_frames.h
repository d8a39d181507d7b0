// Frames owned together with the input list that connects them to the frames
// that read them: the source frames of a video object, or its deinterlaced
// frames. The list's order changes as frames are evaluated (inputs move by
// swaps); `frame(i)` keeps the order of construction.
//
// Destruction releases each frame (as its own class, with its planes), then
// the list.
#pragma once

#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "pipeline/graph/frame_graph.h"

template <class F>
class OwnedFrames {
 public:
  FrameList list;

  OwnedFrames() = default;
  OwnedFrames(const OwnedFrames&) = delete;
  OwnedFrames& operator=(const OwnedFrames&) = delete;
  ~OwnedFrames() { frames_.clear(); }

  // Builds a frame and appends it to the list; at most kMaxGraphItems.
  template <class... Args>
  F& add(Args&&... args) {
    static_assert(std::is_base_of_v<Frame, F>, "frames of the graph");
    if (list.count >= kMaxGraphItems) throw std::length_error("input list full");
    frames_.push_back(std::make_unique<F>(std::forward<Args>(args)...));
    list.items[list.count++] = frames_.back().get();
    return *frames_.back();
  }

  int size() const { return static_cast<int>(frames_.size()); }
  F& frame(int i) { return *frames_[static_cast<size_t>(i)]; }

  template <class Fn>
  void forEach(Fn&& fn) {
    for (auto& f : frames_) fn(*f);
  }

 private:
  std::vector<std::unique_ptr<F>> frames_;
};
