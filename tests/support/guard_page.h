// Bytes that end where a page no one may touch begins, so that a read or a
// write one byte past them faults at once, in any build (a heap buffer's
// overrun often lands in memory that is still mapped).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace vptest {

class GuardPage {
 public:
  // `bytes` zeroed bytes, the last one just before the guard page.
  explicit GuardPage(size_t bytes) : bytes_(bytes) {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    span_ = (bytes + page - 1) / page * page + page;
    void* m = ::mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return;
    base_ = static_cast<uint8_t*>(m);
    if (::mprotect(base_ + span_ - page, page, PROT_NONE) != 0) {
      ::munmap(base_, span_);
      base_ = nullptr;
    }
  }
  ~GuardPage() {
    if (base_ != nullptr) ::munmap(base_, span_);
  }
  GuardPage(const GuardPage&) = delete;
  GuardPage& operator=(const GuardPage&) = delete;

  // NULL when the pages could not be had.
  uint8_t* data() const {
    if (base_ == nullptr) return nullptr;
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return base_ + span_ - page - bytes_;
  }
  size_t size() const { return bytes_; }

 private:
  size_t bytes_;
  size_t span_ = 0;
  uint8_t* base_ = nullptr;
};

}  // namespace vptest
