/*
 * Turns an ffmpeg-style pattern into a prefix, a field width and a suffix, then builds file names
 * from it and probes the file system with them. parse() fills the state that name(),
 * listSequence() and nextNumberAfter() read. The last two only stat or list files and never change
 * the pattern.
 */
#include "image_sequence.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vphost {
namespace {

bool isFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Widest zero-padded field accepted. The digit loop stops once the width passes it, so the width
// cannot overflow.
constexpr int kMaxWidth = 32;

}  // namespace

bool FilePattern::parse(const std::string& pattern, std::string& error) {
  prefix_.clear();
  suffix_.clear();
  width_ = 0;
  numbered_ = false;
  std::string* out = &prefix_;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c != '%') {
      out->push_back(c);
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      out->push_back('%');
      ++i;
      continue;
    }
    size_t j = i + 1;
    int width = 0;
    const bool zero = j < pattern.size() && pattern[j] == '0';
    while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && width <= kMaxWidth)
      width = width * 10 + (pattern[j++] - '0');
    // Refused: a second field, no 'd' after the digits, a field too wide, or a width without a
    // leading zero ("%5d"). "%0d" passes, with width 0.
    if (numbered_ || j >= pattern.size() || pattern[j] != 'd' || width > kMaxWidth || (width > 0 && !zero)) {
      error = "bad file pattern '" + pattern + "': only one %d or %0Nd is allowed";
      return false;
    }
    width_ = width;
    numbered_ = true;
    out = &suffix_;
    i = j;
  }
  return true;
}

std::string FilePattern::name(long long number) const {
  if (!numbered_) return prefix_;
  std::string digits = std::to_string(number < 0 ? -number : number);
  // Padding goes after the sign: with "img%04d.png", 7 gives "img0007.png" and -7 gives
  // "img-0007.png".
  if (static_cast<int>(digits.size()) < width_) digits.insert(0, width_ - digits.size(), '0');
  return prefix_ + (number < 0 ? "-" : "") + digits + suffix_;
}

std::vector<std::string> listSequence(const FilePattern& pattern, long long start) {
  std::vector<std::string> names;
  if (!pattern.numbered()) {
    if (isFile(pattern.name(0))) names.push_back(pattern.name(0));
    return names;
  }
  if (start < 0) {
    // If none of 0..3 exists, start ends at 4 and the loop below tries 4 anyway.
    start = 0;
    while (start < 4 && !isFile(pattern.name(start))) ++start;
  }
  for (long long n = start; isFile(pattern.name(n)); ++n) names.push_back(pattern.name(n));
  return names;
}

long long nextNumberAfter(const FilePattern& pattern, long long after) {
  if (!pattern.numbered()) return -1;
  // The names the pattern gives differ only in their digits: look through
  // the directory for the ones it would give.
  const std::string probe = pattern.name(0);
  const size_t slash = probe.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : probe.substr(0, slash + 1);
  std::error_code ec;
  long long best = -1;
  // With the error code set, an unreadable directory yields no entries and -1 comes back.
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string leaf = e.path().filename().string();
    // Each entry gets the probe's directory part so that it compares whole against name().
    const std::string full = slash == std::string::npos ? leaf : probe.substr(0, slash + 1) + leaf;
    // The number is the run of digits where the pattern's field stands.
    long long n = -1;
    for (size_t i = 0; i < full.size() && n < 0; ++i) {
      if (full[i] < '0' || full[i] > '9') continue;
      size_t j = i;
      while (j < full.size() && full[j] >= '0' && full[j] <= '9' && j - i < 18) ++j;
      const long long v = std::stoll(full.substr(i, j - i));
      // A run counts only when the pattern gives back the very name. With width 4, "0012" is 12,
      // but with "%d", "007" fails because name(7) is "7".
      if (pattern.name(v) == full) n = v;
      i = j;
    }
    if (n > after && (best < 0 || n < best) && isFile(full)) best = n;
  }
  return best;
}

}  // namespace vphost
