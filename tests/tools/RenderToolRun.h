#pragma once
// Runs the built tolv-render as a script would: arguments through the
// shell, standard output and error captured, a time limit so that a hang is
// a failure and not a stuck test run.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "loading/ModFixture.h"
#include "loading/mod/ModPeriods.h"
#include "support/TestPaths.h"

namespace rendertest {

struct RunResult {
  int status = -1;  // exit status; 124 when the time limit ended the run
  std::string out, err;
  std::string LastLine() const {
    std::string s = out;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    size_t nl = s.rfind('\n');
    return nl == std::string::npos ? s : s.substr(nl + 1);
  }
  int ErrLines() const {
    int n = 0;
    for (char c : err) n += c == '\n';
    return n;
  }
};

// Standard error up to the list of suppressions that the leak checker of
// the sanitizer build may add at the end: the program's own lines.
inline std::string OwnErr(const std::string& err) { return err.substr(0, err.find("-----")); }

inline std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// tolv-render (or another program of the build) ARGS in folder dir (the
// test programs' folder when empty), after the shell commands in prefix (a
// ulimit, say).
inline RunResult Render(const std::string& args, const std::string& dir = "", const std::string& prefix = "",
                        int seconds = 120, const std::string& program = "tolv-render") {
  // ctest runs the cases in parallel: every run has files of its own.
  static int runs = 0;
  const std::string where = dir.empty() ? tolvtest::TestDir() : dir;
  std::string base =
      tolvtest::TestDir() + "/render_" + std::to_string(getpid()) + "_" + std::to_string(runs++);
  std::string cmd = "cd " + Quote(where) + " && " + prefix + " timeout -k 5 " + std::to_string(seconds) +
                    " " + Quote(tolvtest::BinDir() + "/" + program) + " " + args + " >" +
                    Quote(base + ".out") + " 2>" + Quote(base + ".err");
  RunResult r;
  int s = system(("sh -c " + Quote(cmd)).c_str());
  r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  r.out = Slurp(base + ".out");
  r.err = Slurp(base + ".err");
  remove((base + ".out").c_str());
  remove((base + ".err").c_str());
  return r;
}

// Files of this process only, so parallel cases do not share them.
inline std::string TestFile(const std::string& name) {
  return tolvtest::TestDir() + "/" + std::to_string(getpid()) + "_" + name;
}

// An output name of this process with nothing under it yet (tolv-render
// keeps what exists; an earlier run may have had the same process id).
inline std::string OutputFile(const std::string& name) {
  const std::string path = TestFile(name);
  std::remove(path.c_str());
  return path;
}

// Three orders with notes on every channel; restart 0, so it loops.
inline modtest::TinyMod LoopingSong() { return modtest::LoopingMod(); }

}  // namespace rendertest
