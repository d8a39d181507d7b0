// Where vphost finds plug-ins: the directories of VPHOST_PLUGIN_PATH (colon
// separated), else the plugins directory beside the program's own directory
// (build/bin/vphost finds build/plugins). A plug-in is named by its file name
// without ".so".
#pragma once

#include <string>
#include <vector>

namespace vphost {

std::vector<std::string> pluginDirectories();
// The module of plug-in `name`, or empty when there is none (or the name is
// no plain plug-in name: letters, digits, '-' and '_' only).
std::string findPlugin(const std::string& name);
// The names of all plug-ins found, sorted.
std::vector<std::string> listPlugins();

}  // namespace vphost
