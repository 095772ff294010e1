// opmbridge.so: the MDX loader. An external driver program plays the song;
// about once per 44100 rendered frames the driver's channel state is
// mirrored into the song's live device.
//
// The messages come from three threads: load on the loader thread, render
// and play state on the rendering thread, start, stop, halt and refresh on
// the window thread. One library lock covers every exchange with the
// driver's block, every mirror and every unmapping: render and window
// messages only try it and drop their command or mirror when it is held
// (as for a busy lock word); load and unloading wait for it. Closing only
// talks to the driver's window, never to the block.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "CSoundDevice.h"
#include "DriverSharedBlock.h"
#include "LoaderInfo.h"
#include "SongRecord.h"
#include "platform/driver/DriverProcess.h"
#include "platform/driver/DriverWindow.h"
#include "plugins/loaders/common/DriverSelection.h"
#include "plugins/loaders/opmbridge/DriverLink.h"
#include "plugins/loaders/opmbridge/DriverMirror.h"
#include "plugins/loaders/opmbridge/MdxFile.h"

namespace {

constexpr int64_t MirrorFrames = 44100;
constexpr int DriverStartMs = 3000;  // how long a started driver may take to open its window

struct Library {
  std::mutex gate;
  std::atomic<ILiveDevice*> device{nullptr};                // re-attached before every message
  std::atomic<int64_t> frames{0};                           // rendered since the last mirror
  DriverLink link;                                          // under gate
  MirrorMemory memory;                                      // under gate
  std::string driverPath = DefaultDriverProgram("mdxdrv");  // loads only

  Library() { link.Reset(); }
  ~Library() {
    std::lock_guard<std::mutex> hold(gate);
    link.Close();
    ReapDriverPrograms();
  }
};

Library library;

// 1 when the driver has the song (handed to the running one, or started).
int32_t LoadSongFromMdx(ILiveDevice* d, const char* path) {
  char title[1024] = "";
  ReadFirstLine(path, title, sizeof title);
  if (d) d->SetTitle(title);
  // Another player program would hold the sound hardware.
  if (FindDriverWindow(ZmusicWindowClass)) CloseDriverWindow(ZmusicWindowClass);
  const std::string song = AbsolutePath(path);
  if (FindDriverWindow(MdxDriverWindowClass)) {
    library.link.SendPlay(song.c_str());
  } else {
    const pid_t driver = StartDriverProgram(library.driverPath, {library.driverPath, song});
    if (driver < 0) return 0;
    // The song is the driver's once its window is open: a status query
    // before that would take the driver for gone and end the song.
    for (int waited = 0; waited < DriverStartMs && DriverProgramRunning(driver); waited += 10) {
      if (FindDriverWindow(MdxDriverWindowClass)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  library.memory = MirrorMemory{};
  return 1;
}

void Mirror(ILiveDevice* d, bool checkWindow) {
  ReapDriverPrograms();
  if (checkWindow) library.link.CheckDriverWindow();
  if (library.link.QueryStatus()) MirrorDriverState(d, library.link.Table(), library.memory);
}

int32_t Load(const char* path, intptr_t flags) {
  std::lock_guard<std::mutex> hold(library.gate);
  ReapDriverPrograms();
  library.link.Reset();
  library.frames.store(0);
  ReadDriverSelection(1, library.driverPath);
  ILiveDevice* d = library.device.load();
  if (d && flags == LoadFlagAll) SetupOpmDevice(d);
  return path && LoadSongFromMdx(d, path) ? 0 : -1;
}

void Command(int32_t command, int32_t argument1, int32_t argument2) {
  std::unique_lock<std::mutex> hold(library.gate, std::try_to_lock);
  if (hold.owns_lock()) library.link.SendCommand(command, argument1, argument2);
}

int32_t MdxLoaderProc(int32_t message, intptr_t a, intptr_t b) {
  switch (message) {
    case LoaderMsgAttach: {
      auto* device = reinterpret_cast<CSoundDevice*>(b);
      SongRecord* song = device ? device->GetSong() : reinterpret_cast<SongRecord*>(a);
      library.device.store(song ? song->liveDevice : nullptr);
      return 0;
    }
    case LoaderMsgLoad:
      return Load(reinterpret_cast<const char*>(a), b);
    case LoaderMsgRender: {
      if (b > 0 && library.frames.fetch_add(b) + b > MirrorFrames) {
        std::unique_lock<std::mutex> hold(library.gate, std::try_to_lock);
        if (hold.owns_lock()) {
          auto* device = reinterpret_cast<CSoundDevice*>(a);
          SongRecord* song = device ? device->GetSong() : nullptr;
          Mirror(song ? song->liveDevice : library.device.load(), true);
          library.frames.store(0);
        }
      }
      return int32_t(b);
    }
    case LoaderMsgClose:
      if (FindDriverWindow(MdxDriverWindowClass)) CloseDriverWindow(MdxDriverWindowClass);
      return 0;
    case LoaderMsgStart:
      Command(DriverCmdStart, 1, 0);
      return 0;
    case LoaderMsgStop:
    case LoaderMsgHalt:
      Command(DriverCmdStop, -1, -1);
      return 0;
    case LoaderMsgGetPlayState:
      return library.link.GetStatus();
    case LoaderMsgProbeFile:
      return ProbeMdxFile(reinterpret_cast<LoaderFileInfo*>(b));
    case LoaderMsgRefresh: {
      library.frames.store(0);
      std::unique_lock<std::mutex> hold(library.gate, std::try_to_lock);
      if (hold.owns_lock()) Mirror(library.device.load(), false);
      return 0;
    }
    default:
      return 0;
  }
}

const LoaderInfo kInfo = {
    .version = LoaderInfoVersion,
    .title = "Halvoran MDX Loader",
    .name = "MDX Loader",
    .infoText = "",
    .extensions = "mdx",
    .proc = MdxLoaderProc,
    .streaming = 1,
};

}  // namespace

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &kInfo; }
