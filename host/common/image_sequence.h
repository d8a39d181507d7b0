// Numbered file names in the style of ffmpeg's image sequences: "%d" or
// "%0Nd" stands for the number, "%%" for a percent sign. The pattern is never
// handed to printf: anything else after a '%' is refused.
#pragma once

#include <string>
#include <vector>

namespace vphost {

class FilePattern {
 public:
  // False with a reason when the pattern has no valid form.
  [[nodiscard]] bool parse(const std::string& pattern, std::string& error);
  // True when the pattern holds a number field.
  bool numbered() const { return numbered_; }
  std::string name(long long number) const;

 private:
  std::string prefix_;
  std::string suffix_;
  int width_ = 0;
  bool numbered_ = false;
};

// The names of an input sequence: from `start` on while the files exist. A
// pattern without a number field is the one file. When start is negative it
// is taken, as ffmpeg does, as the first of 0..4 that exists.
std::vector<std::string> listSequence(const FilePattern& pattern, long long start);

// The smallest number above `after` whose file exists under the pattern (a
// sequence going on after a gap), or -1.
long long nextNumberAfter(const FilePattern& pattern, long long after);

}  // namespace vphost
