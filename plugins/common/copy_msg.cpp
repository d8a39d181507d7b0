/*
 * Copies a message into a host buffer, bounded and always terminated.
 */
#include "copy_msg.h"

#include <cstddef>
#include <cstring>

void copyMsg(char* dst, const char* src) {
  if (dst == nullptr) return;
  const std::size_t n = src == nullptr ? 0 : ::strnlen(src, kMessageBytes - 1);
  if (n > 0) std::memcpy(dst, src, n);
  dst[n] = '\0';
}
