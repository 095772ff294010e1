#pragma once
// Scratch folders and files for tests that read and write real files: one
// folder per running test, emptied first, so that cases run in parallel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TestPaths.h"

namespace tolvtest {

// <test dir>/<prefix>_<suite>_<test>, empty.
inline std::string ScratchDir(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = prefix + "_" + info->test_suite_name() + "_" + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  std::filesystem::path dir = std::filesystem::path(TestDir()) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A folder made below dir whose path is length bytes, in names of at most
// 200 bytes: a file in it can have a path as long as the system takes.
inline std::string MakeDeepFolder(const std::string& dir, size_t length) {
  std::string deep = dir;
  while (deep.size() + 1 < length)
    deep += "/" + std::string(std::min<size_t>(200, length - deep.size() - 1), 'd');
  std::filesystem::create_directories(deep);
  return deep;
}

// The shipped settings (the run directory's tolv.ini) with lines of their
// own, each ending in a newline, first in the [tolv] section.
inline std::string ShippedSettingsWith(const std::string& lines) {
  std::string ini = ReadBytes(RunDir() + "/tolv.ini");
  const size_t at = ini.find("[tolv]");
  EXPECT_NE(at, std::string::npos);
  ini.insert(ini.find('\n', at) + 1, lines);
  return ini;
}

// Works in dir for the life of the object, then goes back.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer)) back_ = buffer;
    EXPECT_EQ(chdir(dir.c_str()), 0) << dir;
  }
  ~InDirectory() {
    if (!back_.empty()) {
      EXPECT_EQ(chdir(back_.c_str()), 0);
    }
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::string back_;
};

}  // namespace tolvtest
