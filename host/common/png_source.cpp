#include "png_source.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "png_io.h"

namespace vphost {
namespace {

// Frames kept behind the newest one asked for: a composition at twice the
// clip's rate asks for each frame twice, a video object for its neighbours,
// a nine-frame effect for the four on either side, in the order t-1, t+1,
// t-2, t+2, ..., so the window follows the newest frame, not the last.
constexpr int kKeptBehind = 10;

// Decodes `file` in `layout` into storage from `buffers`; null, with the
// reason, when it fails. A frame read whole writes every byte, so storage
// that held an earlier frame is not cleared first.
std::shared_ptr<std::vector<uint8_t>> decode(const std::string& file, const PixelView& layout, int width, int height,
                                             Recycler<std::vector<uint8_t>>& buffers, PixelView& view,
                                             std::string& error) {
  view = layout;
  view.width = width;
  view.height = height;
  view.rowBytes = static_cast<ptrdiff_t>(static_cast<size_t>(width) * 4 * sampleBytes(layout.type));
  std::shared_ptr<std::vector<uint8_t>> pixels;
  try {
    pixels = buffers.take();
    pixels->resize(static_cast<size_t>(view.rowBytes) * static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    error = file + ": out of memory for a frame";
    return nullptr;
  }
  view.data = pixels->data();
  if (!readPng(file, view, error)) {
    if (error.empty()) error = file + ": cannot be read";
    return nullptr;
  }
  return pixels;
}

}  // namespace

PngSource::PngSource(std::vector<std::string> files, int width, int height, int ahead, int readers)
    : files_(std::move(files)), width_(width), height_(height), ahead_(std::max(ahead, 0)) {
  // Threads that cannot be had (an address-space limit) are done without;
  // with none, frames are read when asked for.
  if (ahead_ > 0) {
    for (int i = 0; i < std::max(readers, 1); ++i) {
      try {
        readers_.emplace_back([this] { readAhead(); });
      } catch (const std::system_error&) {
        break;
      }
    }
    if (readers_.empty()) ahead_ = 0;
  }
}

PngSource::~PngSource() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : readers_) t.join();
}

bool PngSource::load(int index, Frame& frame, std::string& error) {
  if (index < 0 || index >= count()) {
    error = "no frame " + std::to_string(index);
    return false;
  }
  return readPng(file(index), frame, error);
}

bool PngSource::sameLayout(const PixelView& v) const {
  return haveLayout_ && v.type == layout_.type && v.max == layout_.max && v.at == layout_.at;
}

void PngSource::useLayout(const PixelView& layout) {
  if (sameLayout(layout)) return;
  // Another layout: what was read for the old one is of no use. A slot
  // being read is left to its reader and dropped from the index.
  slots_.clear();
  layout_ = layout;
  layout_.data = nullptr;
  haveLayout_ = true;
}

void PngSource::expect(const PixelView& layout) {
  if (ahead_ == 0) return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    useLayout(layout);
    for (int k = 0; k <= ahead_; ++k) schedule(k);
  }
  changed_.notify_all();
}

void PngSource::schedule(int index) {
  if (index < 0 || index >= count() || slots_.count(index) != 0) return;
  slots_.emplace(index, std::make_shared<Slot>());
}

bool PngSource::loadInto(int index, const PixelView& dst, std::string& error) {
  if (index < 0 || index >= count()) {
    error = "no frame " + std::to_string(index);
    return false;
  }
  std::shared_ptr<Slot> slot;
  {
    std::unique_lock<std::mutex> hold(lock_);
    useLayout(dst);
    newest_ = std::max(newest_, index);
    schedule(index);
    for (int k = 1; k <= ahead_; ++k) schedule(index + k);
    for (auto it = slots_.begin(); it != slots_.end();) {
      const bool kept = it->first == index || (it->first >= newest_ - kKeptBehind && it->first <= newest_ + ahead_) ||
                        (it->first > index && it->first <= index + ahead_);
      it = kept ? std::next(it) : slots_.erase(it);
    }
    slot = slots_.at(index);
    if (ahead_ == 0) {
      hold.unlock();
      if (slot->state == Slot::State::kQueued) {
        slot->pixels = decode(file(index), layout_, width_, height_, buffers_, slot->view, slot->error);
        slot->state = slot->error.empty() ? Slot::State::kReady : Slot::State::kFailed;
      }
    } else {
      changed_.notify_all();
      changed_.wait(hold, [&] { return slot->state == Slot::State::kReady || slot->state == Slot::State::kFailed; });
    }
  }
  if (slot->state == Slot::State::kFailed) {
    error = slot->error;
    // Asked again, the file is read again.
    std::lock_guard<std::mutex> hold(lock_);
    if (auto it = slots_.find(index); it != slots_.end() && it->second == slot) slots_.erase(it);
    return false;
  }
  convertPixelsInStrips(slot->view, dst);
  return true;
}

void PngSource::readAhead() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    std::shared_ptr<Slot> slot;
    int index = -1;
    changed_.wait(hold, [&] {
      if (stop_) return true;
      for (auto& [i, s] : slots_)
        if (s->state == Slot::State::kQueued) {
          slot = s;
          index = i;
          return true;
        }
      return false;
    });
    if (stop_) return;
    slot->state = Slot::State::kReading;
    const PixelView layout = layout_;
    hold.unlock();
    PixelView view;
    std::string error;
    std::shared_ptr<std::vector<uint8_t>> pixels = decode(file(index), layout, width_, height_, buffers_, view, error);
    hold.lock();
    slot->pixels = std::move(pixels);
    slot->view = view;
    slot->error = std::move(error);
    slot->state = slot->error.empty() ? Slot::State::kReady : Slot::State::kFailed;
    changed_.notify_all();
  }
}

}  // namespace vphost
