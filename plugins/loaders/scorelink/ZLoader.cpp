// scorelink.so (ZMS scores) and binlink.so (ZMD files, built from this
// source with ZLOADER_BINLINK): streaming loaders that only start the
// ZMS/ZMD driver program with the song, which then plays alone. The song
// stays silent and reports its play as ended; the driver plays on.
#include <atomic>
#include <cstdint>
#include <string>

#include "CSoundDevice.h"
#include "DriverSharedBlock.h"
#include "LoaderInfo.h"
#include "SongRecord.h"
#include "platform/driver/DriverProcess.h"
#include "platform/driver/DriverWindow.h"
#include "plugins/loaders/common/DriverSelection.h"
#include "plugins/loaders/scorelink/ZTitles.h"

namespace {

#ifdef ZLOADER_BINLINK
constexpr const char* Switch = "-D";
int ReadTitle(const char* path, char* out, size_t size) { return ReadZmdHeader(path, out, size); }
int Probe(LoaderFileInfo* info) { return ProbeZmdFile(info); }
#else
constexpr const char* Switch = "-S";
int ReadTitle(const char* path, char* out, size_t size) { return ReadCommentTitle(path, out, size); }
int Probe(LoaderFileInfo* info) { return ProbeZmsFile(info); }
#endif

struct Library {
  std::atomic<SongRecord*> song{nullptr};
  std::atomic<CSoundDevice*> device{nullptr};
  std::string driverPath = DefaultDriverProgram("zmdrive");  // loads only (one at a time)
  ~Library() { ReapDriverPrograms(); }
};

Library library;

// 0 when the driver program was started, -1 otherwise.
int32_t StartZDriver(const char* path) {
  CSoundDevice* d = library.device.load();
  char title[1024] = "";
  ReadTitle(path, title, sizeof title);
  if (d) d->SetTitle(title);
  if (FindDriverWindow(MdxDriverWindowClass)) CloseDriverWindow(MdxDriverWindowClass);
  const std::string argument = Switch + AbsolutePath(path);
  return StartDriverProgram(library.driverPath, {library.driverPath, argument}) < 0 ? -1 : 0;
}

int32_t ZmsLoaderProc(int32_t message, intptr_t a, intptr_t b) {
  switch (message) {
    case LoaderMsgAttach:
      library.song.store(reinterpret_cast<SongRecord*>(a));
      library.device.store(reinterpret_cast<CSoundDevice*>(b));
      return 0;
    case LoaderMsgLoad: {
      const char* path = reinterpret_cast<const char*>(a);
      ReapDriverPrograms();
      ReadDriverSelection(2, library.driverPath);
      CSoundDevice* d = library.device.load();
      if (d && b == LoadFlagAll) d->CreateSong(0, 0, 16, 16, 16, 0);
      return path ? StartZDriver(path) : -1;
    }
    case LoaderMsgRender:
      return int32_t(b);
    case LoaderMsgProbeFile:
      return Probe(reinterpret_cast<LoaderFileInfo*>(b));
    default:
      return 0;
  }
}

#ifdef ZLOADER_BINLINK
const LoaderInfo kInfo = {
    .version = LoaderInfoVersion,
    .title = "Halvoran ZMD Loader",
    .name = "ZMD Loader",
    .infoText = "",
    .extensions = "zmd",
    .proc = ZmsLoaderProc,
    .streaming = 1,
};
#else
const LoaderInfo kInfo = {
    .version = LoaderInfoVersion,
    .title = "Halvoran ZMS Loader",
    .name = "ZMS Loader",
    .infoText = "",
    .extensions = "zms",
    .proc = ZmsLoaderProc,
    .streaming = 1,
};
#endif

}  // namespace

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &kInfo; }
