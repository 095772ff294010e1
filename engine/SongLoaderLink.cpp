// The song's link to the active streaming loader. The loader list holds one
// active streaming loader for both songs; it serves only the song it loaded
// into.
#include "CSong.h"
#include "CSoundDevice.h"
#include "LoaderInfo.h"
#include "loading/Loader.h"
#include "loading/LoaderList.h"

namespace {
CLoader* ActiveLoader(CSong* song) {
  return song->loaderList ? song->loaderList->GetActiveFor(song) : nullptr;
}
}  // namespace

bool CSong::HasStreamingLoader() { return ActiveLoader(this) != nullptr; }

int CSong::LoaderRender(int frames) {
  CLoader* loader = ActiveLoader(this);
  return loader ? loader->Render(liveDevice, frames) : -1;
}

int CSong::LoaderPlayState() {
  CLoader* loader = ActiveLoader(this);
  return loader ? loader->Send(LoaderMsgGetPlayState, 0, 0) : 0;
}

void CSong::LoaderClose() {
  if (CLoader* loader = ActiveLoader(this)) loader->Send(LoaderMsgClose, 0, 0);
}

int CSong::LoaderSend(int message, intptr_t a, intptr_t b) {
  CLoader* loader = ActiveLoader(this);
  return loader ? loader->Send(message, a, b) : 0;
}
