// A whole text as one finite decimal number (strtod's forms), or false.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace vphost {

inline bool parseDecimal(const std::string& text, double& v) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  v = std::strtod(text.c_str(), &end);
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(v);
}

}  // namespace vphost
