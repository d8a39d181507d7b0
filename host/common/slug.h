// The key of a parameter on the command line: its name in lower case, each
// run of other characters than letters and digits one '_', none at the ends
// ("G ch. Crispness Adj." -> "g_ch_crispness_adj").
#pragma once

#include <string>

namespace vphost {

inline std::string slug(const std::string& name) {
  std::string s;
  bool gap = false;
  for (const char c : name) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) {
      gap = !s.empty();
      continue;
    }
    if (gap) s.push_back('_');
    gap = false;
    s.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return s;
}

}  // namespace vphost
