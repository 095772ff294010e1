// The apudeck library's entry: its LoaderInfo and message procedure. The
// library serves one song at a time; its state is one library-wide machine.
#include <cstdint>

#include "CSoundDevice.h"
#include "LoaderInfo.h"
#include "plugins/apudeck/SpcMachine.h"

namespace {

// One machine, built on the first call and shared by every message, so a later load replaces the
// previous song's state.
apudeck::SpcMachine& Machine() {
  static apudeck::SpcMachine machine;
  return machine;
}

int32_t SpcLoaderProc(int32_t message, intptr_t a, intptr_t b) {
  apudeck::SpcMachine& m = Machine();
  switch (message) {
    case LoaderMsgAttach:
      // The device pointer arrives in `b`; `a` is unused here, as for Render and ProbeFile.
      m.Attach(reinterpret_cast<CSoundDevice*>(b));
      return 0;
    case LoaderMsgLoad:
      // `a` is the path and `b` the load flags; the result is 0 when loaded and 1 when refused.
      return m.Load(reinterpret_cast<const char*>(a), int32_t(b));
    case LoaderMsgRender:
      return m.Render(int32_t(b));
    case LoaderMsgStart:
      m.Start();
      return 0;
    case LoaderMsgStop:
      m.Stop();
      return 0;
    case LoaderMsgGetPlayState:
      return m.PlayState();
    case LoaderMsgProbeFile:
      return apudeck::ProbeSpcFile(reinterpret_cast<LoaderFileInfo*>(b));
    case LoaderMsgGetFormat:
      return FormatSpc;
    // Any other message is answered with 0.
    default:
      return 0;
  }
}

// Each extension ends with a newline, the last included.
const LoaderInfo kSpcLoaderInfo = {
    .version = LoaderInfoVersion,
    .title = "Halvoran SPC Loader",
    .name = "SPC Loader",
    .infoText = "",
    .extensions = "spc\nsp0\nsp1\nsp2\nsp3\nsp4\nsp5\nsp6\nsp7\nsp8\nsp9\n",
    .proc = SpcLoaderProc,
    .streaming = 1,
};

}  // namespace

// The argument is ignored; every call returns the same static LoaderInfo.
TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &kSpcLoaderInfo; }
