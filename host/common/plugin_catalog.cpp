/*
 * Finds plug-in modules by name and lists them, searching the directories from pluginDirectories()
 * in their order. findPlugin() returns the first regular file "name.so" met, so an earlier
 * directory shadows a later one. listPlugins() gathers names from every directory, keeps each name
 * once and sorts them. Only names that pass plainName() are looked up or listed, so no name holds
 * '/' or '.'.
 */
#include "plugin_catalog.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vphost {
namespace {

namespace fs = std::filesystem;

bool plainName(const std::string& name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

}  // namespace

std::vector<std::string> pluginDirectories() {
  std::vector<std::string> dirs;
  if (const char* env = std::getenv("VPHOST_PLUGIN_PATH"); env != nullptr && *env != '\0') {
    std::string all = env;
    size_t start = 0;
    // Empty fields are skipped by the end > start test, so "a::b:" yields just "a" and "b".
    while (start <= all.size()) {
      const size_t end = std::min(all.find(':', start), all.size());
      if (end > start) dirs.push_back(all.substr(start, end - start));
      start = end + 1;
    }
    return dirs;
  }
  std::error_code ec;
  // With no readable link there are no directories, and findPlugin() finds nothing.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) dirs.push_back((self.parent_path().parent_path() / "plugins").string());
  return dirs;
}

std::string findPlugin(const std::string& name) {
  if (!plainName(name)) return {};
  for (const std::string& dir : pluginDirectories()) {
    const std::string path = dir + "/" + name + ".so";
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) return path;
  }
  return {};
}

std::vector<std::string> listPlugins() {
  std::vector<std::string> names;
  for (const std::string& dir : pluginDirectories()) {
    std::error_code ec;
    // A missing or unreadable directory sets ec and yields no entries instead of throwing.
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
      const fs::path p = e.path();
      if (p.extension() != ".so" || !plainName(p.stem().string())) continue;
      // The same name in two directories is listed once.
      if (std::find(names.begin(), names.end(), p.stem().string()) == names.end()) names.push_back(p.stem().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vphost
