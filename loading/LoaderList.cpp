#include "loading/LoaderList.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "LoaderInfo.h"
#include "base/BoundedFile.h"
#include "base/LastError.h"
#include "base/Settings.h"
#include "base/TextCopy.h"
#include "base/TextHelpers.h"
#include "engine/song/Song.h"
#include "loading/midi/InstrumentFile.h"

CLoaderList::CLoaderList(BuiltinReaderTable table)
    : count(0),
      capacity(0),
      active(-1),
      loaders(nullptr),
      readers(table),
      services{this, &LoadInstrumentFile, nullptr, nullptr, 1.0},
      activeSong(nullptr) {}

CLoaderList::~CLoaderList() { delete[] loaders; }

// While a section registers, a name no library answered to is not looked up
// again; afterwards it is, so that a library put in place later is found.
struct CLoaderList::Section {
  explicit Section(CountedLibraries& libraries) : libraries(libraries) { libraries.RememberMisses(true); }
  ~Section() { libraries.RememberMisses(false); }
  CountedLibraries& libraries;
};

int32_t CLoaderList::AddExtension(const char* key, const char* module) {
  if (!key || !module) return 0;
  if (count >= capacity) {
    // Doubled, so that registering n lines moves each loader a few times
    // at most, not n / 8 times.
    const int32_t grownCapacity = capacity < 8 ? 8 : capacity > INT32_MAX / 2 ? INT32_MAX : capacity * 2;
    if (grownCapacity <= count) return 0;
    auto* grown = new CLoader[size_t(grownCapacity)];
    for (int32_t i = 0; i < count; ++i) grown[i] = std::move(loaders[i]);
    delete[] loaders;
    loaders = grown;
    capacity = grownCapacity;
  }
  char stored[sizeof(CLoader::key)];
  CopyText(stored, sizeof stored, key);
  const auto known = keyIndex.find(stored);
  const int32_t i = known != keyIndex.end() ? known->second : count;
  CLoader& slot = loaders[i];
  slot.gate = &gate;
  opened.SetBelow(libraries ? *libraries : SystemLibraries());
  slot.libraries = &opened;
  // A library that does not load leaves a loader registered under the key
  // as it was.
  if (!slot.LoadDll(module, nullptr)) {
    const BuiltinReader* builtin = FindBuiltinReader(readers, module);
    if (!builtin || !slot.SetBuiltin(builtin, nullptr)) return 0;
  }
  std::memcpy(slot.key, stored, sizeof stored);
  if (i == count) keyIndex.emplace(stored, count++);
  return 1;
}

int32_t CLoaderList::AddExtensionLine(const char* key, const char* value) {
  if (!key || !value) return 0;
  std::string module(value);
  size_t comma = module.find(',');
  if (comma != std::string::npos) module.resize(comma);
  return AddExtension(key, module.c_str());
}

int32_t CLoaderList::AddExtensions(const CSettings& settings) {
  const Section section(opened);
  int32_t registered = 0;
  const int32_t pairs = settings.ForEachIniPair("extensions", [&](const char* key, const char* value) {
    registered += AddExtensionLine(key, value);
    return true;
  });
  return pairs < 0 ? -1 : registered;
}

int32_t CLoaderList::AddExtensionsFromFile(const char* iniPath) {
  CSettings settings;
  settings.SetPath(iniPath);
  return AddExtensions(settings);
}

int32_t CLoaderList::AddExtensionsFor(const CSettings& settings, const char* path) {
  std::vector<std::pair<std::string, std::string>> lines;
  const int32_t pairs = settings.ForEachIniPair("extensions", [&](const char* key, const char* value) {
    if (key && value) lines.emplace_back(key, value);
    return true;
  });
  if (pairs < 0) return -1;
  const Section section(opened);
  const char* ext = path ? GetExtension(path) : "";
  // Line i may still change the choice when it or a later one names the key
  // of the loader that takes ext now, or of one before it.
  auto decided = [&](size_t from) {
    const int32_t taker = *ext ? FindByExtension(ext, -1) : -1;
    if (taker < 0) return false;
    for (size_t j = from; j < lines.size(); ++j) {
      char stored[sizeof(CLoader::key)];
      CopyText(stored, sizeof stored, lines[j].first.c_str());
      for (int32_t i = 0; i <= taker; ++i)
        if (std::strcmp(loaders[i].key, stored) == 0) return false;
    }
    return true;
  };
  int32_t registered = 0;
  for (size_t i = 0; i < lines.size() && !decided(i); ++i)
    registered += AddExtensionLine(lines[i].first.c_str(), lines[i].second.c_str());
  return registered;
}

int32_t CLoaderList::AddExtensionsForFile(const char* iniPath, const char* path) {
  CSettings settings;
  settings.SetPath(iniPath);
  return AddExtensionsFor(settings, path);
}

int32_t CLoaderList::FindByExtension(const char* ext, int32_t skip) const {
  for (int32_t i = 0; i < count; ++i) {
    if (i == skip || !loaders[i].IsLoaded()) continue;
    const char* list = loaders[i].info.extensions;
    if (list && IsInLineList(ext, list) == 0) return i;
  }
  return -1;
}

CLoader* CLoaderList::Get(int32_t i) {
  if (i < 0 || i >= count) return nullptr;
  return &loaders[i];
}

CLoader* CLoaderList::FindByFormat(int32_t formatId) {
  for (int32_t i = 0; i < count; ++i)
    if (loaders[i].IsLoaded() && loaders[i].Send(LoaderMsgGetFormat, 0, 0) == formatId) return &loaders[i];
  return nullptr;
}

CLoader* CLoaderList::GetActive() {
  int32_t i = active.load();
  return Get(i);
}

CLoader* CLoaderList::GetActiveFor(const CSong* song) {
  int32_t i = active.load();
  if (i < 0 || activeSong.load() != song) return nullptr;
  return Get(i);
}

void CLoaderList::ClearActive() {
  const int32_t was = active.load();
  CSong* served = activeSong.load();
  active.store(-1);
  activeSong.store(nullptr);
  // A render of that song may be inside the loader right now: let it leave
  // before the loader hears anything else.
  if (served) served->WaitIdle(10);
  // The loader that was active may drive something outside the song (an
  // external driver program plays on by itself): it hears the halt here, so
  // that its music stops with its song, whichever loader the new file takes.
  if (CLoader* previous = Get(was)) previous->Send(LoaderMsgHalt, 0, 0);
}

namespace {

// Why a loader refused a file when nothing it read said more.
std::string Refusal(const CLoader& loader) {
  const char* name = loader.info.name && *loader.info.name ? loader.info.name : loader.key;
  return "not a file the " + std::string(name, strnlen(name, 64)) + " reads, or a damaged one";
}

}  // namespace

int32_t CLoaderList::LoadWith(int32_t index, CSong* song, const char* path, int32_t flags) {
  CLoader& loader = loaders[index];
  // What a read of this load refuses says why it failed.
  ClearLastError(FailureSource::File);
  // A load tried before by format id left its report: this one starts anew.
  report = SongLoadReport();
  reporting.store(song);
  int32_t r = loader.Load(song, path, flags);
  reporting.store(nullptr);
  TrackRecord* track0 = song->GetTrack(0);
  if (track0 && song->songLength <= 0) song->songLength = track0->length;
  if (r != 0) {
    const std::string& read = LastError(FailureSource::File);
    failure = !read.empty() ? read : std::string(path) + ": " + Refusal(loader);
    return r;
  }
  failure.clear();
  loaded = index;
  if (loader.info.streaming) {
    activeSong.store(song);
    active.store(index);
  }
  return r;
}

int32_t CLoaderList::OpenSong(CSong* song, const char* path, int32_t formatId, int32_t flags) {
  ClearActive();
  failure.clear();
  report = SongLoadReport();
  loaded = -1;
  if (!song || !path) {
    failure = "no song or no file name";
    return 1;
  }
  // Set before any load, so that a song loaded by its format id reaches
  // the registry too. Written only when it changes: another thread may be
  // rendering the song and reading the link. The program's songs are made
  // with services naming their registry and keep them.
  if (song->Services().loaders != this) song->SetServices(services);
  int32_t skip = -1;
  if (formatId != 0) {
    if (CLoader* p = FindByFormat(formatId)) {
      skip = int32_t(p - loaders);
      if (LoadWith(skip, song, path, flags) == 0) return 0;
    }
  }
  const char* ext = GetExtension(path);
  const int32_t i = *ext ? FindByExtension(ext, skip) : -1;
  if (i >= 0) return LoadWith(i, song, path, flags) == 0 ? 0 : 1;
  // The loader chosen by the format id said more, when there was one.
  if (failure.empty())
    failure = std::string(*path ? path : "(no name)") + ": no loader takes " +
              (*ext ? "." + std::string(ext) + " files" : std::string("a name without an extension"));
  return 1;
}

int32_t CLoaderList::RenderActive(const CSong* song, CSoundDevice* liveDevice, int32_t frames) {
  CLoader* loader = GetActiveFor(song);
  return loader ? loader->Render(liveDevice, frames) : -1;
}

int32_t CLoaderList::SendActive(const CSong* song, int32_t message, intptr_t a, intptr_t b) {
  CLoader* loader = GetActiveFor(song);
  return loader ? loader->Send(message, a, b) : 0;
}

const char* CLoaderList::GetExtensions(int32_t i) {
  CLoader* loader = Get(i);
  return loader ? loader->GetExtensions() : nullptr;
}

char* CLoaderList::GetFileFilter(char* buffer, int32_t size) {
  if (!buffer || size <= 0) return buffer;
  size_t used = 0, room = size_t(size) - 1;
  auto append = [&](const char* text) {
    size_t n = std::strlen(text);
    if (n > room - used) n = room - used;
    std::memcpy(buffer + used, text, n);
    used += n;
  };
  for (int32_t i = 0; i < count; ++i) {
    const char* ext = loaders[i].GetExtensions();
    append("*.");
    append(ext ? ext : "");
    append(";");
  }
  buffer[used] = 0;
  return buffer;
}

int32_t CLoaderList::ProbeFile(const uint8_t* header, LoaderFileInfo* info) {
  if (!header || !info) return 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!loaders[i].IsLoaded()) continue;
    if (loaders[i].Send(LoaderMsgProbeFile, reinterpret_cast<intptr_t>(header),
                        reinterpret_cast<intptr_t>(info)) != 0) {
      info->title[sizeof info->title - 1] = 0;
      return 1;
    }
  }
  return 0;
}

SongLoadReport* CLoaderList::LoadReportFor(const CSong* song) {
  return song && reporting.load() == song ? &report : nullptr;
}

int32_t CLoaderList::GetFormat(int32_t i) {
  CLoader* loader = Get(i);
  if (!loader) return 1;
  int32_t id = loader->Send(LoaderMsgGetFormat, 0, 0);
  return id != 0 ? id : 1;
}
