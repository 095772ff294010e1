// macrotune.so: the MML loader's entry, its LoaderInfo and message
// procedure. The library serves one song at a time.
#include <cstdint>

#include "LoaderInfo.h"
#include "plugins/loaders/common/LoaderSong.h"
#include "plugins/loaders/macrotune/MmlCompiler.h"

namespace {

// Shared by every message: Attach stores the song, and each load reads it once through Capture, so
// a re-attach during a load does not change the song being compiled.
LoaderSong target;

int32_t MmlLoaderProc(int32_t message, intptr_t a, intptr_t b) {
  switch (message) {
    case LoaderMsgAttach:
      target.Attach(reinterpret_cast<SongRecord*>(a));
      return 0;
    case LoaderMsgLoad:
      // a carries the path of the file to compile; the result is CompileMmlFile's 0 or -1.
      return macrotune::CompileMmlFile(target.Capture(), reinterpret_cast<const char*>(a));
    case LoaderMsgProbeFile:
      return macrotune::ProbeMml(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<LoaderFileInfo*>(b));
    case LoaderMsgGetFormat:
      return FormatMml;
    default:
      return 0;
  }
}

const LoaderInfo kInfo = {
    .version = LoaderInfoVersion,
    .title = "Halvoran MML Loader",
    .name = "MML Loader",
    .infoText = "",
    .extensions = "hvm",
    .proc = MmlLoaderProc,
    .streaming = 0,
};

}  // namespace

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &kInfo; }
