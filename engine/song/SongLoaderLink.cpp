// The song's link to the active streaming loader. The loader registry holds
// one active streaming loader for both songs; it serves only the song it
// loaded into.
#include "CSoundDevice.h"
#include "LoaderInfo.h"
#include "engine/song/Song.h"
#include "engine/song/SongLoaders.h"

namespace {
thread_local SongRecord* renderingSong = nullptr;
}  // namespace

CLoaderRenderScope::CLoaderRenderScope(SongRecord* song) : outer(renderingSong) { renderingSong = song; }
CLoaderRenderScope::~CLoaderRenderScope() { renderingSong = outer; }
SongRecord* CLoaderRenderScope::Current() { return renderingSong; }

bool CSong::HasStreamingLoader() { return loaderList && loaderList->HasActiveFor(this); }

int CSong::LoaderRender(int frames) {
  return loaderList ? loaderList->RenderActive(this, liveDevice, frames) : -1;
}

int CSong::LoaderPlayState() {
  return loaderList ? loaderList->SendActive(this, LoaderMsgGetPlayState, 0, 0) : 0;
}

void CSong::LoaderClose() {
  if (loaderList) loaderList->SendActive(this, LoaderMsgClose, 0, 0);
}

int CSong::LoaderSend(int message, intptr_t a, intptr_t b) {
  return loaderList ? loaderList->SendActive(this, message, a, b) : 0;
}
