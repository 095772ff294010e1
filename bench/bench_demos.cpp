// The demo plug-ins' draw: one frame of each class at its default place on
// a 640 x 480 memory screen, with the playing block of a corpus song
// rendered by the engine (goal: at most 1 ms a frame each). Every frame
// includes the screen's clear and show (PresentMemory of bench_screens).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "StandInPlayer.h"
#include "ToolSupport.h"
#include "base/Folders.h"
#include "engine/sequencer/Channel.h"
#include "engine/sequencer/Voice.h"
#include "platform/library/DynamicLibrary.h"
#include "platform/screen/MemoryScreenOutput.h"
#include "player/demo/DemoManager.h"
#include "player/fonts/Fonts.h"
#include "player/resources/ResourcePack.h"
#include "player/screen/CWindowScreen.h"
#include "player/screen/Frame.h"

namespace {

std::string BenchSong() {
  const std::string dir = std::string(TOLV_SOURCE_DIR) + "/../shared/corpus/mod";
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().extension() == ".mod") return e.path().string();
  return "";
}

// A 32-channel song with two voices sounding on every channel, 64 in all,
// each bent and at its own note: what the status viewer's channel page
// shows at its busiest.
std::unique_ptr<CSong> BusySong() {
  auto song = std::make_unique<CSong>();
  song->Create(8, 8, 64, 32, 33);
  for (int32_t k = 0; k < 32; ++k) {
    CChannel& c = song->Channels()[k];
    c.Template().program = k;
    c.peak = 1 << 28;
    for (int32_t j = 0; j < 2; ++j) {
      CVoice* v = song->GetPoolVoice(2 * k + j);
      v->Start(song.get(), &c);
      v->state = 2;
      v->note = 30 + k + 12 * j;
      v->outVolume = 100 + 4 * k;
      v->pitch = 97 * k - 1500;
      v->step = 40000 + 1000 * k;
      c.voiceList[c.voiceCount++] = v;
    }
  }
  return song;
}

// library, chained class (the oscilloscope follows the spectrum), x, y.
void DrawClass(benchmark::State& state, const char* library, bool chained, int32_t x, int32_t y,
               bool busySong = false) {
  if (chdir(TOLV_RUN_DIR) != 0) {
    state.SkipWithError("no run directory");
    return;
  }
  CStandInPlayer player;
  std::string error;
  const std::string song = BenchSong();
  if (busySong)
    player.UseSong(BusySong());
  else if (song.empty() || !player.LoadSong(song, DefaultSettingsFile(), error))
    player.SetTone(440);
  MemoryScreenOutput output;
  CWindowScreen screen(output);
  {
    CDemoManager manager(nullptr);
    manager.AttachPlayer(player.Faces());
    screen.SetFrameHook(&manager);
    CResourcePack pack;
    if (pack.Open("tolv.tpk")) {
      BuildPalette(pack);
      LoadFonts(pack);
    }
    screen.Open(640, 480, 8);
    screen.SetPalette(Frame.palette);
    int32_t slot = manager.LoadDemo(-1, (ProgramDirectory() + "/" + library + ".demoplug").c_str(), nullptr);
    if (chained && slot >= 0) slot = manager.LoadChained(-1, slot, nullptr);
    const int32_t index = slot < 0 ? -1 : manager.PutDemo(slot, x, y, -1);
    if (index < 0) {
      state.SkipWithError("the class does not load");
    } else {
      CDemoInstance* instance = manager.GetInstance(index);
      manager.SendDemoMessage(instance->Handle(), DemoMsgShow, 1, 0);
      // A second into the song: a real playing block.
      for (int i = 0; i < 25; ++i) player.RenderBlock(1764);
      for (auto _ : state) screen.Present();
    }
    manager.RemoveDemo(-1);
    screen.SetFrameHook(nullptr);
  }
  screen.Close();
}

BENCHMARK_CAPTURE(DrawClass, ScopeSpectrum, "scp", false, 0, 376)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DrawClass, ScopeOscillo, "scp", true, 0, 376)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DrawClass, Specbars, "specbars", false, 0, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DrawClass, Water, "ripple", false, 0, 16)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DrawClass, Tunnel, "burrow", false, 0, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DrawClass, Pattern, "exemplar", false, 0, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DrawClass, FrameMeter, "fps", false, 4, 356)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DrawClass, StatusLine, "statusline", false, 0, 470)->Unit(benchmark::kMicrosecond);
// The status viewer's channel page (25 of the 32 channels shown).
BENCHMARK_CAPTURE(DrawClass, StatusViewer, "trackview", false, 0, 40, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DrawClass, FileSelector, "browsel", false, 0, 346)->Unit(benchmark::kMicrosecond);

}  // namespace
