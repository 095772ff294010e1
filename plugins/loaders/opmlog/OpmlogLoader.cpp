// opmlog.so: the CYM loader's entry, its LoaderInfo and message procedure.
// The library serves one song at a time.
#include <cstdint>

#include "LoaderInfo.h"
#include "plugins/loaders/common/LoaderSong.h"
#include "plugins/loaders/opmlog/CymReader.h"

namespace {

LoaderSong target;

int32_t CymLoaderProc(int32_t message, intptr_t a, intptr_t b) {
  switch (message) {
    case LoaderMsgAttach:
      target.Attach(reinterpret_cast<SongRecord*>(a));
      return 0;
    case LoaderMsgLoad:
      return opmlog::ReadCymFile(target.Capture(), reinterpret_cast<const char*>(a));
    case LoaderMsgProbeFile:
      return opmlog::ProbeCym(reinterpret_cast<LoaderFileInfo*>(b));
    case LoaderMsgGetFormat:
      return FormatCym;
    default:
      return 0;
  }
}

const LoaderInfo kInfo = {
    .version = LoaderInfoVersion,
    .title = "Halvoran CYM Loader",
    .name = "CYM Loader",
    .infoText = "",
    .extensions = "cym",
    .proc = CymLoaderProc,
    .streaming = 0,
};

}  // namespace

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &kInfo; }
