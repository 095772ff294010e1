#pragma once
// What the driver loader tests share: a test's own driver tag, socket
// folder, working folder and driver log, the test drivers' paths, and the
// log's lines.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DriverSharedBlock.h"
#include "platform/driver/DriverWindow.h"
#include "support/Scratch.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"

namespace drivertest {

// How long a test waits for a driver to answer its close: the fakes answer at
// once, but a machine busy with other builds can take more than a second.
constexpr int CloseWaitMs = 10000;

inline std::string FakeMdxDriver() { return tolvtest::TestDir() + "/fakedrivers/fake-mdxdrv"; }
inline std::string FakeZmDriver() { return tolvtest::TestDir() + "/fakedrivers/fake-zmdrive"; }

using tolvtest::WaitUntil;

// For the life of the object: TOLV_DRIVER_TAG of this process and test,
// XDG_RUNTIME_DIR a fresh private folder (so the socket folder is made
// anew), TOLV_FAKE_DRIVER_LOG a file in the test's working folder, which
// is the working directory. Windows the test drivers left open are closed
// at the end.
class DriverEnv {
 public:
  DriverEnv() {
    static int serial = 0;
    char pattern[] = "/tmp/tolv-rt-XXXXXX";
    runtime = ::mkdtemp(pattern) ? pattern : "";
    tag = "t" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    work = tolvtest::ScratchDir("drivers");
    log = work + "/driver.log";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("TOLV_DRIVER_TAG", tag.c_str(), 1);
    ::setenv("TOLV_FAKE_DRIVER_LOG", log.c_str(), 1);
    ::setenv("TOLV_FAKE_DRIVER_LIMIT_MS", "20000", 1);
    inDir = std::make_unique<tolvtest::InDirectory>(work);
  }
  ~DriverEnv() {
    for (const char* c : {MdxDriverWindowClass, ZmusicWindowClass}) {
      if (FindDriverWindow(c)) CloseDriverWindow(c);
      WaitUntil([c] { return !FindDriverWindow(c); }, 2000);
    }
    inDir.reset();
    ::unsetenv("TOLV_DRIVER_TAG");
    ::unsetenv("TOLV_FAKE_DRIVER_LOG");
    ::unsetenv("TOLV_FAKE_DRIVER_LIMIT_MS");
    ::unsetenv("XDG_RUNTIME_DIR");
    // A driver still starting may make its socket folder while the removal
    // runs: removed again until nothing is left.
    if (!runtime.empty())
      WaitUntil(
          [this] {
            std::error_code ignored;
            std::filesystem::remove_all(runtime, ignored);
            return !std::filesystem::exists(runtime, ignored);
          },
          2000);
  }
  DriverEnv(const DriverEnv&) = delete;
  DriverEnv& operator=(const DriverEnv&) = delete;

  std::string File(const std::string& name) const { return work + "/" + name; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    tolvtest::WriteBytes(File(name), bytes);
    return File(name);
  }
  // drvsel.dat in the working folder, lines ending in CR LF.
  void Select(const std::string& mdx, const std::string& zms = "") const {
    Write("drvsel.dat", mdx + "\r\n" + (zms.empty() ? "" : zms + "\r\n"));
  }

  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::ifstream in(log, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  int Count(const std::string& line) const {
    int n = 0;
    for (const std::string& l : Log()) n += l == line;
    return n;
  }
  bool Has(const std::string& line) const { return Count(line) > 0; }
  bool WaitFor(const std::string& line, int times = 1, int ms = 3000) const {
    return WaitUntil([&] { return Count(line) >= times; }, ms);
  }
  // The lines after the first "start" whose text begins with prefix.
  std::vector<std::string> With(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& l : Log())
      if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
    return out;
  }
  // The process id of the last driver that started.
  pid_t LastPid() const {
    const std::vector<std::string> starts = With("start ");
    return starts.empty() ? -1 : pid_t(std::stoi(starts.back()));
  }

  std::string runtime, tag, work, log;

 private:
  std::unique_ptr<tolvtest::InDirectory> inDir;
};

}  // namespace drivertest
