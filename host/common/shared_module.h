// A plug-in module opened with the dynamic loader, closed with the object.
#pragma once

#include <string>

namespace vphost {

class SharedModule {
 public:
  SharedModule() = default;
  ~SharedModule();
  SharedModule(const SharedModule&) = delete;
  SharedModule& operator=(const SharedModule&) = delete;

  // Opens `path` with local binding; false with the loader's text.
  [[nodiscard]] bool open(const std::string& path, std::string& error);
  // The symbol `name`, or NULL.
  void* symbol(const char* name) const;
  const std::string& path() const { return path_; }

 private:
  void* handle_ = nullptr;
  std::string path_;
};

}  // namespace vphost
