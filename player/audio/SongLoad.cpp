/*
 * Wraps the loader registry into the steps of a song load: choosing the mixer kernel, opening the
 * file into a song, collecting what the load reported, and binding a master effect. LoadSongFile
 * comes first; LoadNotes and SilentSongReason read the report the registry kept from that load.
 */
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
  // A null path skips the open but still applies the load amplification and sets playState.
  if (path && loaders.OpenSong(song, path, formatId, LoadFlagAll) != 0) return 0;
  ApplyLoadAmplify(song, song->Services().mixingAmp);
  song->playState = 1;
  return 1;
}

std::vector<std::string> LoadNotes(const CLoaderList& loaders, const char* path) {
  const std::string song = path ? path : "";
  const SongLoadReport& report = loaders.LoadReport();
  std::vector<std::string> lines;
  for (const std::string& flaw : report.flaws) lines.push_back(song + ": " + flaw);
  for (const std::string& file : report.unloaded) lines.push_back(song + ": sample " + file);
  return lines;
}

std::string SilentSongReason(CLoaderList& loaders, const CSong& song, const char* path) {
  const std::string name = path ? path : "";
  const SongLoadReport& report = loaders.LoadReport();
  // A reason the report already holds wins over the checks below.
  if (!report.silent.empty()) return name + ": " + report.silent;
  if (report.NoSampleLoaded()) return name + ": none of its samples loads";
  CLoader* loader = loaders.LastLoaded();
  // Only a MIDI song that MidSongHasSound rejects gets the patch reason; any other format, or no
  // last loader, counts as audible.
  if (!loader || loader->Send(LoaderMsgGetFormat, 0, 0) != FormatMid || MidSongHasSound(song)) return "";
  const std::string folder = song.workingDirectory;
  // timidity.cfg is named inside the song's working directory, or bare when that directory is
  // empty.
  return name + ": none of its programs has a patch that loads (from " +
         (folder.empty() ? std::string("timidity.cfg") : InFolder(folder, "timidity.cfg")) + ")";
}

int32_t BindMasterEffect(CSong* song, const char* name) {
  if (!song) return 0;
  if (!name || !*name) return song->LoadMasterEffect(nullptr);
  return song->LoadMasterEffect(name);
}

int32_t BindChosenEffect(CSong* song, const char* name) {
  // A name without '/' goes through BindMasterEffect, as does a null song or name.
  if (!song || !name || !std::strchr(name, '/')) return BindMasterEffect(song, name);
  return song->LoadMasterEffectFile(name);
}
