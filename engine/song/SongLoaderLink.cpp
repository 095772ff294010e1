// The song's link to the active streaming loader and to the report of the
// load that fills it. The loader registry holds one active streaming loader
// for both songs; it serves only the song it loaded into.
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

bool CSong::HasStreamingLoader() {
  ISongLoaders* loaders = services->loaders;
  return loaders && loaders->HasActiveFor(this);
}

int CSong::LoaderRender(int frames) {
  ISongLoaders* loaders = services->loaders;
  return loaders ? loaders->RenderActive(this, liveDevice, frames) : -1;
}

int CSong::LoaderPlayState() {
  ISongLoaders* loaders = services->loaders;
  return loaders ? loaders->SendActive(this, LoaderMsgGetPlayState, 0, 0) : 0;
}

void CSong::LoaderClose() {
  if (ISongLoaders* loaders = services->loaders) loaders->SendActive(this, LoaderMsgClose, 0, 0);
}

int CSong::LoaderSend(int message, intptr_t a, intptr_t b) {
  ISongLoaders* loaders = services->loaders;
  return loaders ? loaders->SendActive(this, message, a, b) : 0;
}

SongLoadReport* CSong::LoadReport() const {
  ISongLoaders* loaders = services->loaders;
  return loaders ? loaders->LoadReportFor(this) : nullptr;
}
