// The render adapter both cleaners share: the window's frames fetched at
// their times through the host's temporal image interface, one tile buffer
// per frame, the clip's length from the host's timing interface.
#pragma once

#include <algorithm>
#include <array>

#include "BaseCleanerRender.h"
#include "multiframe_effect.h"

// Algorithm is one of the cleaner bases, and this layer fills in its host-facing virtuals. fc_ and
// frames_ are members of a dependent base, which is why they are reached through this->.
template <class Algorithm>
class FCCleanerRender : public FCMultiFrameAdapter<Algorithm> {
 public:
  using FCMultiFrameAdapter<Algorithm>::FCMultiFrameAdapter;
  // Frees any tile buffers still held when a render ended without calling releasePtrData.
  ~FCCleanerRender() override { freeTiles(); }

  bool conditionsValid() override {
    if (!this->fc_.conditionsValid()) return false;
    // Checked up front so that a render without the timing interface fails before any frame is
    // fetched.
    if (this->template hostAPI<FxTimingAPI>() == nullptr) {
      this->setErrorMessage("Could not load 'FxTimingAPI'");
      return false;
    }
    return true;
  }
  bool getBoolValue(int id) override { return this->fc_.getBoolValue(id); }
  double getRenderTime() override { return this->renderTime(); }
  std::optional<double> getInputDuration() override { return this->inputDuration(); }

  bool loadImageData(int count, int current) override {
    FxTemporalImageAPI* temporal = this->template hostAPI<FxTemporalImageAPI>();
    if (temporal == nullptr) {
      this->setErrorMessage("Could not load 'FxTemporalImageAPI'");
      return false;
    }
    // Drops the frames of any earlier load before fetching new ones.
    this->frames_.release();
    for (int i = 0; i < std::min(count, kCleanerSlots); ++i)
      if (!this->loadFrame(temporal, this->renderTime() - current + i)) {
        this->setErrorMessage("Could not load 'NonInterlaceBitmap'");
        return false;
      }
    return true;
  }
  void releaseImageData() override { this->frames_.release(); }

  HostFrameView windowFrame(int i) override {
    const NonInterlaceBitmap* f = this->frames_.at(i);
    // A slot without a loaded frame gives an empty view.
    if (f == nullptr) return {};
    return {f->dataPtrARGB(), static_cast<int>(f->rowBytes()), static_cast<int>(f->width()),
            static_cast<int>(f->height()), BaseFCRender::isDeep(f->depth())};
  }

  unsigned char** allocateTileBuffers(int count, unsigned long size) override {
    // The earlier buffers are freed first, so the slots never hold more than kCleanerSlots
    // buffers.
    freeTiles();
    for (int i = 0; i < std::min(count, kCleanerSlots); ++i) {
      tiles_[static_cast<size_t>(i)] = this->fc_.allocatePtrData(size);
      if (tiles_[static_cast<size_t>(i)] == nullptr) {
        // On any failure the buffers already allocated are released, so a partial set is never
        // returned.
        freeTiles();
        this->setErrorMessage("Out of memory");
        return nullptr;
      }
    }
    return tiles_.data();
  }
  void releasePtrData() override {
    freeTiles();
    FCMultiFrameAdapter<Algorithm>::releasePtrData();
  }

 private:
  void freeTiles() {
    // Each slot is set to null after its release, so a later call, such as the destructor after
    // releasePtrData, does not release the same buffer twice.
    for (unsigned char*& t : tiles_) {
      BaseFCRender::releasePtrData(t);
      t = nullptr;
    }
  }

  std::array<unsigned char*, kCleanerSlots> tiles_{};
};
