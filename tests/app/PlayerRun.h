#pragma once
// Runs the built player headless in a private copy of the run directory:
// its own lock folder (XDG_RUNTIME_DIR), a script, the sound in a WAVE
// file, standard output and error captured, a time limit.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/TestPaths.h"
#include "tools/RenderToolRun.h"

namespace apptest {

using rendertest::Quote;
using rendertest::RunResult;
using rendertest::Slurp;

// A start-up skin of the built-in widgets alone: nothing on its screen
// shows the time of day, so every run draws the same picture.
constexpr const char* StillSkin = "putdemo 1 0 4\nputdemo 0 8 448\nsetdisplaysize 640 480\n";
// A script that saves the start-up screen as start.png and closes.
constexpr const char* StartUpShot = "frames 3\nscreenshot start.png\nclose\n";

struct RunFolder {
  std::string dir;
  // Where the player works: dir itself, or its subfolder that holds the
  // copy alone.
  std::string work;
  // A fresh copy of build/<preset>/run in dir, or, with sub, in dir/sub:
  // then the script, the sound, the output and the lock folder lie beside
  // the copy and the player's folder holds only what the build ships.
  explicit RunFolder(const std::string& sub = "") {
    static int made = 0;
    dir = tolvtest::TestDir();
    dir += "/app_" + std::to_string(getpid()) + "_" + std::to_string(made++);
    work = sub.empty() ? dir : dir + "/" + sub;
    const std::string cmd = "rm -rf " + Quote(dir) + " && mkdir -p " + Quote(dir + "/xdg") + " " +
                            Quote(work) + " && chmod 700 " + Quote(dir + "/xdg") + " && cp -r " +
                            Quote(tolvtest::RunDir()) + "/. " + Quote(work);
    if (system(cmd.c_str()) != 0) dir.clear();
  }
  ~RunFolder() {
    if (!dir.empty() && !getenv("KEEP_TEST_FILES")) system(("rm -rf " + Quote(dir)).c_str());
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }

  // tolv with the script, env: more VAR=value words before it.
  RunResult Run(const std::string& script, const std::string& env = "", int seconds = 120) const {
    Write("script.txt", script);
    const std::string cmd =
        "cd " + Quote(work) + " && env TOLV_PLATFORM=headless TOLV_SCRIPT=" + Quote(Path("script.txt")) +
        " TOLV_AUDIO_OUT=" + Quote(Path("out.wav")) + " XDG_RUNTIME_DIR=" + Quote(Path("xdg")) + " " + env +
        " timeout -k 5 " + std::to_string(seconds) + " " + Quote(tolvtest::BinDir() + "/tolv") + " >" +
        Quote(Path("stdout.txt")) + " 2>" + Quote(Path("stderr.txt"));
    RunResult r;
    const int s = system(("sh -c " + Quote(cmd)).c_str());
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    r.out = Slurp(Path("stdout.txt"));
    r.err = Slurp(Path("stderr.txt"));
    return r;
  }
};

// The sample bytes of a WAVE file (its data chunk); empty when none.
inline std::string WaveData(const std::string& file) {
  const std::string w = Slurp(file);
  size_t at = 12;
  while (at + 8 <= w.size()) {
    const uint32_t size = uint32_t(uint8_t(w[at + 4])) | uint32_t(uint8_t(w[at + 5])) << 8 |
                          uint32_t(uint8_t(w[at + 6])) << 16 | uint32_t(uint8_t(w[at + 7])) << 24;
    if (w.compare(at, 4, "data") == 0) return w.substr(at + 8, size);
    at += 8 + size + (size & 1);
  }
  return {};
}

// Width and height of a PNG file (0, 0 when it is none).
inline std::pair<uint32_t, uint32_t> PngSize(const std::string& file) {
  const std::string p = Slurp(file);
  if (p.size() < 24 || p.compare(1, 3, "PNG") != 0) return {0, 0};
  auto be = [&](size_t i) {
    return uint32_t(uint8_t(p[i])) << 24 | uint32_t(uint8_t(p[i + 1])) << 16 |
           uint32_t(uint8_t(p[i + 2])) << 8 | uint32_t(uint8_t(p[i + 3]));
  };
  return {be(16), be(20)};
}

}  // namespace apptest
