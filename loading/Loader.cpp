#include "loading/Loader.h"

#include <cstring>
#include <string>
#include <utility>

#include "CSoundDevice.h"
#include "base/TextHelpers.h"
#include "engine/song/Song.h"
#include "engine/song/SongLoaders.h"
#include "loading/BuiltinReader.h"
#include "platform/library/DynamicLibrary.h"
#include "platform/library/LibraryBinding.h"

namespace {
void ClearInfo(LoaderInfo& info) { std::memset(&info, 0, sizeof info); }

// A name without an extension is also tried with the library extensions, as
// the system's loader did with its own.
bool OpenLoaderLibrary(LibraryBinding& library, const char* path) {
  if (library.Open(path)) return true;
  if (std::strchr(GetFileName(path, PathSeparators::AnyByte), '.')) return false;
  for (const char* ext : {".so", ".dll"}) {
    if (library.Open((std::string(path) + ext).c_str())) return true;
  }
  return false;
}
}  // namespace

CLoader::CLoader()
    : device(nullptr), module(nullptr), libraries(&SystemLibraries()), gate(nullptr), builtin(nullptr) {
  std::memset(key, 0, sizeof key);
  ClearInfo(info);
}

CLoader::~CLoader() { Unload(); }

CLoader::CLoader(CLoader&& other) noexcept
    : device(other.device),
      module(other.module),
      libraries(other.libraries),
      gate(other.gate),
      builtin(other.builtin) {
  std::memcpy(key, other.key, sizeof key);
  info = other.info;
  other.module = nullptr;
  other.device = nullptr;
  other.builtin = nullptr;
  ClearInfo(other.info);
}

CLoader& CLoader::operator=(CLoader&& other) noexcept {
  if (this != &other) {
    Unload();
    std::memcpy(key, other.key, sizeof key);
    info = other.info;
    device = other.device;
    module = other.module;
    libraries = other.libraries;
    gate = other.gate;
    builtin = other.builtin;
    other.module = nullptr;
    other.device = nullptr;
    other.builtin = nullptr;
    ClearInfo(other.info);
  }
  return *this;
}

int32_t CLoader::LoadDll(const char* path, CSoundDevice* attachTo) {
  if (!path || !*path) return 0;
  ModuleHandle handle = nullptr;
  LibraryBinding library(handle, *libraries);
  if (!OpenLoaderLibrary(library, path)) return 0;
  // The version word first: a library of another kind is refused before
  // anything more of its record is read. A loader without a procedure
  // could never be called: refused with the wrong versions.
  const auto* got = static_cast<const LoaderInfo*>(library.ReadRecord({LoaderInfoVersion}));
  if (!got) return 0;
  if (!got->proc) {
    library.Close();
    return 0;
  }
  // Only now that the new library is usable does it replace what was held.
  Unload();
  module = handle;
  info = *got;
  info.proc(LoaderMsgInit, 0, 0);
  if (attachTo)
    info.proc(LoaderMsgAttach, reinterpret_cast<intptr_t>(attachTo->GetSong()),
              reinterpret_cast<intptr_t>(attachTo));
  return 1;
}

int32_t CLoader::SetBuiltin(const BuiltinReader* reader, CSoundDevice* attachTo) {
  if (!reader || reader->info.version != LoaderInfoVersion || !reader->info.proc) return 0;
  Unload();
  info = reader->info;
  builtin = reader;
  // Init and Attach are answered by the record and change nothing: a
  // built-in reader keeps no song between messages.
  device = attachTo;
  return 1;
}

// The whole record is cleared: its texts and procedure may live in the
// library that is let go.
int32_t CLoader::Unload() {
  ClearInfo(info);
  builtin = nullptr;
  if (module) {
    LibraryBinding(module, *libraries).Close();
    device = nullptr;
  }
  return 1;
}

std::unique_lock<std::recursive_mutex> CLoader::Hold() {
  return gate ? std::unique_lock<std::recursive_mutex>(*gate) : std::unique_lock<std::recursive_mutex>();
}

int32_t CLoader::Send(int32_t message, intptr_t a, intptr_t b) {
  if (!IsLoaded()) return 0;
  const auto hold = Hold();
  if (builtin) return AnswerBuiltinMessage(*builtin, message, a, b);
  if (message != LoaderMsgAttach && message != LoaderMsgClose && device)
    info.proc(LoaderMsgAttach, reinterpret_cast<intptr_t>(device->GetSong()),
              reinterpret_cast<intptr_t>(device));
  return info.proc(message, a, b);
}

int32_t CLoader::Load(CSong* song, const char* path, int32_t flags) {
  if (!IsLoaded()) return 1;
  device = song ? song->liveDevice : nullptr;
  if (builtin) {
    const auto hold = Hold();
    return LoadWithBuiltin(*builtin, song, path, flags);
  }
  return Send(LoaderMsgLoad, reinterpret_cast<intptr_t>(path), flags);
}

int32_t CLoader::Render(CSoundDevice* liveDevice, int32_t frames) {
  if (!IsLoaded()) return -1;
  CLoaderRenderScope scope(liveDevice ? liveDevice->GetSong() : nullptr);
  return Send(LoaderMsgRender, reinterpret_cast<intptr_t>(liveDevice), frames);
}

const char* CLoader::GetExtensions() const { return info.proc ? info.extensions : key; }
