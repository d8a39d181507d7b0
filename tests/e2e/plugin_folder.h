// A plug-in folder of a test's own for vphost or the host library: a plug-in
// as built with a core library of the test's choice beside it (a stub
// without some export, or none at all).
#pragma once

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace e2e {

// Plug-in `name` (its file name without ".so") copied into `dir`, and `core`,
// unless empty, as the core library beside it.
inline void stagePlugin(const vptest::TempDir& dir, const std::string& name, const std::string& core) {
  std::filesystem::copy_file(std::string(VP_PLUGIN_DIR) + "/" + name + ".so", dir.file(name + ".so"));
  if (!core.empty()) std::filesystem::copy_file(core, dir.file("libvidproc.so.2.3"));
}

// The same for an FxPlug bundle, with the framework it links to.
inline void stageBundle(const vptest::TempDir& dir, const std::string& bundle, const std::string& core) {
  stagePlugin(dir, bundle, core);
  std::filesystem::copy_file(std::string(VP_PLUGIN_DIR) + "/libFxHostBridge.so", dir.file("libFxHostBridge.so"));
}

}  // namespace e2e
