#pragma once
// What the demo plug-in tests share: the harness with the run directory's
// palette and fonts, loading a library of the build, placing and showing
// instances, canary-filled guard rows around the frame, and pictures for
// people to look at (TOLV_DEMO_PNG=DIR).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DemoPluginApi.h"
#include "player/screen/Frame.h"
#include "support/DemoHarness.h"
#include "support/TestPaths.h"

namespace demos {

inline std::string Library(const std::string& name) { return tolvtest::BinDir() + "/" + name + ".demoplug"; }

// The class-level entry of a library loaded outside the manager (its class
// end without a start, and the like); null when it does not load.
DemoMessageProc ClassProc(const std::string& name);

// Runs in the run directory, where the player runs and the sheets lie.
struct Bench {
  explicit Bench(int32_t width = 640, int32_t height = 480) : h(width, height) {
    if (chdir(tolvtest::RunDir().c_str()) != 0) ADD_FAILURE() << "no run directory";
    h.LoadResources();
  }

  // Loads the library into a free slot; -1 on failure.
  int32_t Load(const std::string& name) { return h.manager.LoadDemo(-1, Library(name).c_str(), nullptr); }
  // An instance of slot at (x, y); its list index.
  int32_t Put(int32_t slot, int32_t x, int32_t y) { return h.manager.PutDemo(slot, x, y, -1); }
  intptr_t Send(int32_t index, int32_t message, intptr_t a = 0, intptr_t b = 0) {
    CDemoInstance* instance = h.manager.GetInstance(index);
    return instance ? h.manager.SendDemoMessage(instance->Handle(), message, a, b) : 0;
  }
  intptr_t Move(int32_t index, int32_t x, int32_t y) {
    return Send(index, WM_MOVE, 0, intptr_t((uint32_t(x) & 0xFFFF) | (uint32_t(y) << 16)));
  }
  intptr_t Size(int32_t index, int32_t w, int32_t hgt) {
    return Send(index, WM_SIZE, 0, intptr_t((uint32_t(w) & 0xFFFF) | (uint32_t(hgt) << 16)));
  }
  uint8_t Pixel(int32_t x, int32_t y) const { return h.Pixel(x, y); }
  int32_t Width() const { return h.output.Width(); }
  int32_t Height() const { return h.output.Height(); }

  // Fills every byte of the screen's buffer outside the frame's rows with
  // the canary (a frame must have been shown once, so the frame's address
  // is known).
  void FillGuards() {
    uint8_t* begin = const_cast<uint8_t*>(h.screen.Buffer());
    std::memset(begin, Canary, h.screen.BufferSize());
    for (int32_t y = 0; y < Height(); ++y) std::memset(FrameRow(y), 0, size_t(Width()));
  }
  // Bytes outside the frame's rows that are no longer the canary.
  size_t DamagedGuards() const {
    const uint8_t* begin = h.screen.Buffer();
    std::string inside(h.screen.BufferSize(), 0);
    for (int32_t y = 0; y < Height(); ++y)
      std::memset(&inside[size_t(FrameRow(y) - begin)], 1, size_t(Width()));
    size_t damaged = 0;
    for (size_t i = 0; i < h.screen.BufferSize(); ++i)
      if (!inside[i] && begin[i] != Canary) ++damaged;
    return damaged;
  }
  uint8_t* FrameRow(int32_t y) const { return ::Frame.pixels + ::Frame.Rows()[y]; }

  // Writes the last frame as DIR/name.png when TOLV_DEMO_PNG=DIR is set.
  void Picture(const std::string& name) const {
    if (const char* dir = std::getenv("TOLV_DEMO_PNG"); dir && *dir)
      h.WritePng(std::string(dir) + "/" + name + ".png");
  }

  static constexpr uint8_t Canary = 0xA7;
  tolvtest::DemoHarness h;
};

// A sheet's picture from its text art in assets/demos/ (NAME.txt): the
// palette index each pixel shows (0 where clear), rows top-down.
inline std::vector<std::vector<uint8_t>> ArtPixels(const std::string& name) {
  std::ifstream in(tolvtest::SourceDir() + "/assets/demos/" + name + ".txt");
  std::map<char, int> keys;
  std::vector<std::vector<uint8_t>> rows;
  std::string line;
  bool art = false;
  while (std::getline(in, line)) {
    if (art) {
      std::vector<uint8_t> row;
      for (char c : line) row.push_back(c == '.' ? 0 : uint8_t(keys[c]));
      rows.push_back(row);
      continue;
    }
    std::istringstream words(line);
    std::string word, a;
    int index = 0;
    words >> word;
    if (word == "key" && words >> a >> index) keys[a[0]] = index;
    if (word == "art") art = true;
  }
  return rows;
}

inline DemoMessageProc ClassProc(const std::string& name) {
  void* library = dlopen(Library(name).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  auto getInfo = reinterpret_cast<PluginGetInfoFn>(dlsym(library, "GetInfo"));
  const auto* info = getInfo ? static_cast<const DemoInfo*>(getInfo(0)) : nullptr;
  return info ? info->messageProc : nullptr;
}

}  // namespace demos
