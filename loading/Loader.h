#pragma once
// One registered loader: a loader library, or one of the built-in readers.
#include <cstdint>
#include <mutex>

#include "LoaderInfo.h"

class CSong;
class CSoundDevice;
class IDynamicLibraries;
struct BuiltinReader;

class CLoader {
 public:
  CLoader();
  ~CLoader();
  // Moving hands over the library handle: the moved-from record is left
  // empty, so destroying it unloads nothing.
  CLoader(CLoader&& other) noexcept;
  CLoader& operator=(CLoader&& other) noexcept;
  CLoader(const CLoader&) = delete;
  CLoader& operator=(const CLoader&) = delete;

  // Loads a loader library (1 registered, 0 refused). A bare name is looked
  // up in the working directory, then in the program's own directory.
  int32_t LoadDll(const char* path, CSoundDevice* attachTo);
  // Installs a built-in reader (1 installed, 0 when refused). The record
  // must outlive this loader.
  int32_t SetBuiltin(const BuiltinReader* reader, CSoundDevice* attachTo);
  int32_t Unload();  // -> 1

  int32_t Load(CSong* song, const char* path, int32_t flags);
  int32_t Render(CSoundDevice* liveDevice, int32_t frames);
  // The extension list when a procedure is set, else the key.
  const char* GetExtensions() const;
  // Sends LoaderMsgAttach first (but not before Attach or Close) once the
  // loader has loaded a song.
  int32_t Send(int32_t message, intptr_t a, intptr_t b);

  bool IsLoaded() const { return info.version == LoaderInfoVersion && info.proc != nullptr; }

  char key[56];
  LoaderInfo info;
  CSoundDevice* device;          // live device of the song it last loaded into
  void* module;                  // library handle, null for a built-in loader
  IDynamicLibraries* libraries;  // where module came from (the system's, or its registry's own)
  // The registry's gate: one thread at a time inside the loaders (null: none).
  std::recursive_mutex* gate;
  // The built-in reader installed, null for a library: it answers the
  // messages and is handed the song of each load.
  const BuiltinReader* builtin;

 private:
  std::unique_lock<std::recursive_mutex> Hold();
};
