// tolv-demo-render: runs a skin's demo plug-ins without a window. A stand-in
// player renders the song (or a sine) 40 ms a frame with the engine; the
// demo manager draws each frame on the memory screen, and every K-th frame
// is written as OUTDIR/frame-NNNN.png.
//
//   tolv-demo-render [--skin FILE] [--song SONG | --tone HZ] [--frames N]
//                    [--every K] [--key FRAME:[ctrl+]KEY]... OUTDIR
//
// The skin is looked for as given, then in the run directory; the skin's
// libraries are found in the demo-parts folder (the run directory, where
// their sheets lie) and then beside the program. Exit status: 0 done, 1 the
// skin or the song fails (or a frame cannot be written), 2 bad arguments.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "DemoRenderOptions.h"
#include "StandInPlayer.h"
#include "ToolSupport.h"
#include "WinNumbers.h"
#include "base/Folders.h"
#include "platform/clock/TickClock.h"
#include "platform/keyboard/KeyTable.h"
#include "platform/screen/MemoryScreenOutput.h"
#include "player/demo/DemoManager.h"
#include "player/fonts/Fonts.h"
#include "player/resources/ResourcePack.h"
#include "player/screen/CWindowScreen.h"
#include "player/screen/Frame.h"

namespace {

constexpr int32_t FrameMs = 40;
constexpr int32_t FrameSamples = 44100 * FrameMs / 1000;

uint32_t Ticks = 1000;
uint32_t RenderTicks() { return Ticks; }

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "tolv-demo-render: %s\n", message.c_str());
  return status;
}

std::string RunDirectory() {
  const std::string beside = ProgramDirectory() + "/../run";
  return std::filesystem::is_directory(beside) ? std::filesystem::canonical(beside).string()
                                               : ProgramDirectory();
}

void PressKey(CDemoManager& manager, const DemoRenderKey& key) {
  if (key.ctrl) SetKeyDown(VK_CONTROL, true);
  SetKeyDown(key.key, true);
  manager.OnKeyDown(key.key, 1);
  SetKeyDown(key.key, false);
  manager.OnKeyUp(key.key, int32_t(0xC0000001u));
  if (key.ctrl) SetKeyDown(VK_CONTROL, false);
}

}  // namespace

int main(int argc, char** argv) {
  DemoRenderOptions opt;
  std::string error;
  if (!ParseDemoRenderOptions(argc, argv, opt, error)) {
    std::fprintf(stderr, "tolv-demo-render: %s\n%s\n", error.c_str(), DemoRenderUsage);
    return 2;
  }
  if (opt.help) {
    std::printf("%s\n", DemoRenderUsage);
    return 0;
  }
  const std::string runDir = RunDirectory();
  std::string skin = opt.skin;
  if (!std::filesystem::is_regular_file(skin) && std::filesystem::is_regular_file(runDir + "/" + skin))
    skin = runDir + "/" + skin;
  skin = std::filesystem::absolute(skin).string();

  CStandInPlayer player;
  if (!opt.song.empty()) {
    if (!player.LoadSong(opt.song, DefaultSettingsFile(), error)) return Fail(1, error);
  } else {
    player.SetTone(opt.toneHz);
  }

  SetTickSource(RenderTicks);
  ResetKeyTable();
  MemoryScreenOutput output;
  CWindowScreen screen(output);
  CDemoManager manager(nullptr);
  manager.AttachPlayer(player.Faces());
  manager.SetDemoPartsDirectory(runDir);
  screen.SetFrameHook(&manager);
  CResourcePack pack;
  if (pack.Open((runDir + "/tolv.tpk").c_str())) {
    BuildPalette(pack);
    LoadFonts(pack);
  } else {
    std::fprintf(stderr, "tolv-demo-render: no resource pack in %s: no fonts or palette\n", runDir.c_str());
  }
  if (!manager.LoadSkin(skin.c_str())) return Fail(1, "cannot read skin " + opt.skin);
  const int32_t width = manager.DisplayWidth(), height = manager.DisplayHeight();
  if (!screen.Open(width, height, 8))
    return Fail(1, "cannot open a " + std::to_string(width) + " x " + std::to_string(height) + " screen");
  // The end of every run once the screen is open.
  const auto finish = [&](int status) {
    manager.RemoveDemo(-1);
    screen.Close();
    SetTickSource(nullptr);
    return status;
  };
  // A frame is never written over the song or the skin (an OUTDIR that
  // holds them under a frame's name), before any frame is written.
  const auto frameName = [&opt](int32_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04d.png", frame + 1);
    return opt.outDir + name;
  };
  if (std::filesystem::is_directory(opt.outDir)) {
    for (int32_t frame = opt.every - 1; frame < opt.frames; frame += opt.every) {
      const std::string clash =
          OutputIsAnInput(IdentifyFile(frameName(frame)), {{"song", opt.song}, {"skin", skin}});
      if (!clash.empty()) return finish(Fail(1, "cannot write " + frameName(frame) + ": " + clash));
    }
  }
  // Made only once the song and the skin have loaded: a run that fails
  // leaves no folder behind.
  std::error_code ec;
  std::filesystem::create_directories(opt.outDir, ec);
  if (!std::filesystem::is_directory(opt.outDir)) return finish(Fail(1, "cannot make " + opt.outDir));
  screen.SetPalette(::Frame.palette);
  // Without a file selector nothing would ever hide it and show the wave
  // view: the current one is shown from the start.
  const auto& views = manager.WaveViews();
  if (!manager.FileSelector() && manager.CurrentWaveView() >= 0 &&
      manager.CurrentWaveView() < int32_t(views.size()))
    manager.SendDemoMessage(views[size_t(manager.CurrentWaveView())]->Handle(), DemoMsgShow, 1, 0);

  int status = 0;
  for (int32_t frame = 0; frame < opt.frames && status == 0; ++frame) {
    Ticks += FrameMs;
    for (const DemoRenderKey& key : opt.keys)
      if (key.frame == frame) PressKey(manager, key);
    player.RenderBlock(FrameSamples);
    screen.Present();
    if ((frame + 1) % opt.every == 0 && !output.WritePng(frameName(frame), &error))
      status = Fail(1, "cannot write " + error);
  }
  return finish(status);
}
