// Frames owned with their input list.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "pipeline/graph/owned_frames.h"

namespace {

// Holds the tags of destroyed Tagged frames in the order their destructors ran; the test clears it
// first so earlier runs leave nothing behind.
std::vector<int> gReleased;

class Tagged : public Frame {
 public:
  explicit Tagged(int t) : tag(t) {}
  // Recording the tag here lets the test see which frames the set destroyed, and in what order.
  ~Tagged() override { gReleased.push_back(tag); }
  int tag;
};

TEST(OwnedFrames, ListsWhatItOwnsAndReleasesEveryFrame) {
  gReleased.clear();
  {
    OwnedFrames<Tagged> set;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(set.add(i).tag, i);
    EXPECT_EQ(set.list.count, 5);
    EXPECT_EQ(set.size(), 5);
    // The swap changes only the list, so frame(0) still returning tag 0 shows that frame(i)
    // follows the order of add.
    std::swap(set.list.items[0], set.list.items[4]);  // evaluation reorders the list
    EXPECT_EQ(set.frame(0).tag, 0) << "construction order is kept";
    int sum = 0;
    set.forEach([&](Tagged& f) { sum += f.tag; });
    EXPECT_EQ(sum, 10);
  }
  // Leaving the scope destroyed all five frames, in the order they were added.
  EXPECT_EQ(gReleased, (std::vector<int>{0, 1, 2, 3, 4}));
  OwnedFrames<Tagged> full;
  for (int i = 0; i < kMaxGraphItems; ++i) full.add(i);
  // One add past kMaxGraphItems throws std::length_error, and the count stays at the limit.
  EXPECT_THROW(full.add(99), std::length_error);
  EXPECT_EQ(full.list.count, kMaxGraphItems);
}

}  // namespace
