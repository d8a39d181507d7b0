// Copies of plug-ins beside a stand-in core library whose tile exports return
// at once (null_tile_core.cpp), in a directory made for the process and
// removed at exit. A plug-in opens the core library beside itself, so a copy
// run from here costs a frame all it does around its export: the host's and
// the framework's frame work, the kit's tile walk and copies.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>

#include "../tests/support/temp_dir.h"
#include "vidproc.h"

namespace vpbench {

class NullCoreDir {
 public:
  // `files` of the plug-in directory (VP_PLUGIN_DIR) copied beside the null
  // core (VP_NULL_TILE_CORE) under the core library's own file name.
  NullCoreDir(std::initializer_list<const char*> files) {
    if (dir_.path().empty()) return;
    std::error_code ec;
    for (const char* file : files)
      if (!ec) std::filesystem::copy_file(std::string(VP_PLUGIN_DIR) + "/" + file, dir_.file(file), ec);
    if (!ec) std::filesystem::copy_file(VP_NULL_TILE_CORE, dir_.file(VP_LIBRARY_FILE), ec);
    made_ = !ec;
  }

  // Empty when the directory or a copy could not be made.
  const std::string& path() const {
    static const std::string none;
    return made_ ? dir_.path() : none;
  }

 private:
  vptest::TempDir dir_;
  bool made_ = false;
};

}  // namespace vpbench
