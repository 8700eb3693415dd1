// Whole files and whole folders as strings, for tests that compare a folder
// before and after a command.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace folder_snapshot {

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void Put(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Every entry of a folder (hidden ones too) with the content of its files.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  if (!fs::exists(dir)) return entries;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    entries[fs::relative(e.path(), dir).string()] = e.is_directory() ? "<dir>" : Slurp(e.path());
  return entries;
}

}  // namespace folder_snapshot
