#include "player/audio/SongLoad.h"

#include <cstring>

#include "LoaderInfo.h"
#include "engine/mix/MixerKernel.h"
#include "engine/song/Song.h"
#include "loading/LoaderList.h"
#include "player/audio/LoadAmplify.h"

void SelectMixMode(int32_t wavemix) {
  SelectMixerKernel(wavemix == 1 ? &InterpolationMixerKernel : &PlainMixerKernel);
}

int32_t LoadSongFile(CLoaderList& loaders, CSong* song, const char* path, int32_t formatId) {
  if (!song) return 0;
  song->amplifySet = 0;
  if (path && loaders.OpenSong(song, path, formatId, LoadFlagAll) != 0) return 0;
  ApplyLoadAmplify(song, song->Services().mixingAmp);
  song->playState = 1;
  return 1;
}

int32_t BindMasterEffect(CSong* song, const char* name) {
  if (!song) return 0;
  if (!name || !*name) return song->LoadMasterEffect(nullptr);
  return song->LoadMasterEffect(name);
}

int32_t BindChosenEffect(CSong* song, const char* name) {
  if (!song || !name || !std::strchr(name, '/')) return BindMasterEffect(song, name);
  return song->LoadMasterEffectFile(name);
}
