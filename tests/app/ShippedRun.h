#pragma once
// The run directory as a user's build makes it: only the files the build
// ships, so that the file selector lists what a user's lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/PlayerRun.h"
#include "tools/mkpack/Manifest.h"

namespace apptest {

// The names the build puts in the run directory: dist/run's files and what
// the asset builder makes (assets/pack.txt), by their first path part. A
// developer's build/<preset>/run may hold more (a song tried there, a file
// since removed from dist/run), which the file selector would list.
inline std::set<std::string> ShippedNames() {
  namespace fs = std::filesystem;
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(tolvtest::SourceDir() + "/dist/run"))
    names.insert(e.path().filename().string());
  Manifest manifest;
  std::string error;
  EXPECT_TRUE(manifest.Load(tolvtest::SourceDir() + "/assets/pack.txt", &error)) << error;
  const struct {
    const char* directive;
    size_t output;  // the argument that names the file made
  } made[] = {{"pack", 0}, {"sheet", 0}, {"copy", 1}};
  for (const auto& m : made)
    for (const ManifestLine* line : manifest.Lines(m.directive))
      if (line->args.size() > m.output) names.insert(fs::path(line->args[m.output]).begin()->string());
  return names;
}

// Removes from the player's folder of `run` what the build does not ship.
inline void KeepShippedOnly(const RunFolder& run) {
  const std::set<std::string> shipped = ShippedNames();
  for (const auto& e : std::filesystem::directory_iterator(run.work))
    if (!shipped.count(e.path().filename().string())) std::filesystem::remove_all(e.path());
}

}  // namespace apptest
