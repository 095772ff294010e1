#pragma once
// The loader registry: loaders per file extension from the settings'
// extensions lines, the choice of a loader for a file, and the one active
// streaming loader shared by both songs.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/song/SongLoadReport.h"
#include "engine/song/SongLoaders.h"
#include "engine/song/SongServices.h"
#include "loading/BuiltinReaders.h"
#include "loading/Loader.h"
#include "platform/library/CountedLibraries.h"

class CSettings;
class CSong;
class IDynamicLibraries;
struct LoaderFileInfo;

class CLoaderList final : public ISongLoaders {
 public:
  // Module names that no library answers to are looked up in table (the
  // program's five unless another is given; the table and its records outlive
  // the list).
  explicit CLoaderList(BuiltinReaderTable table = StandardReaders());
  ~CLoaderList();
  CLoaderList(const CLoaderList&) = delete;
  CLoaderList& operator=(const CLoaderList&) = delete;

  // One settings line: key (extension) and module (value up to its first
  // comma). 1 registered, 0 nothing registered. However many lines name one
  // library, it is opened once: its loaders share it, each counted as one
  // user of it, and the last one let go closes it.
  int32_t AddExtension(const char* key, const char* module);
  // The same from a whole value ("loadmod,extra" registers "loadmod").
  int32_t AddExtensionLine(const char* key, const char* value);
  // Every pair of the settings' [extensions] section, in order. Returns
  // the number of lines registered; -1 when the file cannot be read. A
  // module name no library answers to (a built-in reader's name) is looked
  // up once for the whole section.
  int32_t AddExtensions(const CSettings& settings);
  // The same from a settings file named by its path.
  int32_t AddExtensionsFromFile(const char* iniPath);
  // For a program that opens one song by its extension: the lines that can
  // decide which loader opens path. Once a loader takes the song's
  // extension, the later lines load no library, except those that name
  // again the key of that loader or of one before it (they may replace it).
  // Returns as AddExtensions.
  int32_t AddExtensionsFor(const CSettings& settings, const char* path);
  int32_t AddExtensionsForFile(const char* iniPath, const char* path);

  // The registry's own services record: loaders = this registry,
  // instrumentFiles = the MIDI reader's LoadInstrumentFile, no capture,
  // the standalone library cache, mixingamp 1. A song's maker copies it and
  // completes it with its own capture, cache and mixingamp; it lives as
  // long as the registry.
  const SongServices& Services() const { return services; }

  // 0 loaded, 1 no loader loaded the file. The streaming loader active
  // before is cleared first and hears LoaderMsgHalt. A song whose services
  // do not name this registry (none, or another) is given the registry's
  // own services record first, in place of what it had.
  int32_t OpenSong(CSong* song, const char* path, int32_t formatId, int32_t flags);
  // Why the last OpenSong failed, "PATH: why" (or "OTHER: why" for a file
  // the load needed): what the bounded file opener or a reader said
  // (its last file error, base/LastError.h), else that no loader takes the
  // file's extension or that the loader refused it (a loader plug-in answers
  // only a number). Empty after an OpenSong that loaded. Read it once the
  // open has returned, on any thread.
  const std::string& LoadFailure() const { return failure; }
  // What the load of the last OpenSong's file went on without: the sample
  // files the song named that did not load, the damage its reader passed
  // over (engine/song/SongLoadReport.h). Read it once an open that loaded
  // has returned.
  const SongLoadReport& LoadReport() const { return report; }
  // The loader that loaded the last OpenSong's file; null when it failed.
  CLoader* LastLoaded() { return Get(loaded); }

  CLoader* Get(int32_t i);
  CLoader* FindByFormat(int32_t formatId);
  // The active streaming loader, null when none.
  CLoader* GetActive();
  // The active streaming loader when it serves song, else null. The song's
  // render, reset, rewind and message relay use this one.
  CLoader* GetActiveFor(const CSong* song);
  CSong* GetActiveSong() const { return activeSong.load(); }

  // What the songs ask of the registry (engine/song/SongLoaders.h); the device's
  // slots 45..47 reach the last four.
  bool HasActiveFor(const CSong* song) override { return GetActiveFor(song) != nullptr; }
  int32_t RenderActive(const CSong* song, CSoundDevice* liveDevice, int32_t frames) override;
  int32_t SendActive(const CSong* song, int32_t message, intptr_t a, intptr_t b) override;
  char* GetFileFilter(char* buffer, int32_t size) override;
  const char* GetExtensions(int32_t i) override;
  int32_t GetFormat(int32_t i) override;
  int32_t ProbeFile(const uint8_t* header, LoaderFileInfo* info) override;
  SongLoadReport* LoadReportFor(const CSong* song) override;

  int32_t count;
  int32_t capacity;
  std::atomic<int32_t> active;  // index of the active streaming loader, -1 none
  CLoader* loaders;
  // Where registration loads libraries from; null: the system's.
  IDynamicLibraries* libraries = nullptr;

 private:
  // The libraries of the loaders, each opened once over libraries; it
  // outlives the loaders, which are let go in the destructor's body.
  CountedLibraries opened;
  struct Section;  // a settings section being registered

  BuiltinReaderTable readers;
  const SongServices services;
  std::recursive_mutex gate;       // one thread at a time inside the loaders
  std::atomic<CSong*> activeSong;  // the song the active loader serves
  // The index of the loader registered under each key: a line finds the
  // loader it replaces without comparing every key before it.
  std::unordered_map<std::string, int32_t> keyIndex;
  std::string failure;    // LoadFailure
  SongLoadReport report;  // LoadReport, written by the loading thread only
  // The song a loader fills right now: its devices and reader report to
  // report; any other song's calls (the one that plays) are not of the load.
  std::atomic<const CSong*> reporting{nullptr};
  int32_t loaded = -1;  // LastLoaded
  void ClearActive();
  // The first loader after skip whose extensions hold ext; -1 when none.
  int32_t FindByExtension(const char* ext, int32_t skip) const;
  int32_t LoadWith(int32_t index, CSong* song, const char* path, int32_t flags);
};
