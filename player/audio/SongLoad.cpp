#include "player/audio/SongLoad.h"

#include <cstring>

#include "LoaderInfo.h"
#include "base/Folders.h"
#include "engine/mix/MixerKernel.h"
#include "engine/song/Song.h"
#include "loading/LoaderList.h"
#include "loading/midi/MidReader.h"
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

std::string SilentSongReason(CLoaderList& loaders, const CSong& song, const char* path) {
  CLoader* loader = loaders.LastLoaded();
  if (!loader || loader->Send(LoaderMsgGetFormat, 0, 0) != FormatMid || MidSongHasSound(song)) return "";
  const std::string folder = song.workingDirectory;
  return std::string(path ? path : "") + ": none of its programs has a patch that loads (from " +
         (folder.empty() ? std::string("timidity.cfg") : InFolder(folder, "timidity.cfg")) + ")";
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
