// beatsheet.so: the BMS loader's entry, its LoaderInfo and message
// procedure. The library serves one song at a time.
#include <cstdint>

#include "LoaderInfo.h"
#include "plugins/loaders/beatsheet/BmsReader.h"
#include "plugins/loaders/common/LoaderSong.h"

namespace {

// The one song the library works on: Attach sets it, and every Load compiles into what Capture
// returns from it.
LoaderSong target;

int32_t BmsLoaderProc(int32_t message, intptr_t a, intptr_t b) {
  switch (message) {
    case LoaderMsgAttach:
      target.Attach(reinterpret_cast<SongRecord*>(a));
      return 0;
    case LoaderMsgLoad:
      // a is the chart's path; the answer is CompileBmsFile's 0 or -1.
      return beatsheet::CompileBmsFile(target.Capture(), reinterpret_cast<const char*>(a));
    case LoaderMsgProbeFile:
      // a points at the file's header bytes and b at the record ProbeBms fills.
      return beatsheet::ProbeBms(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<LoaderFileInfo*>(b));
    case LoaderMsgGetFormat:
      return FormatBms;
    default:
      return 0;
  }
}

const LoaderInfo kInfo = {
    .version = LoaderInfoVersion,
    .title = "Halvoran BMS Loader",
    .name = "BMS Loader",
    .infoText = "",
    .extensions = "bms",
    .proc = BmsLoaderProc,
    .streaming = 0,
};

}  // namespace

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &kInfo; }
