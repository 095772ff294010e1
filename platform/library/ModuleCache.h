#pragma once
// Effect and voice-renderer libraries are loaded once per base file name and
// counted by their users (LibraryBinding opens through it). The program makes
// one, which its songs reach through their services, and frees every library
// in it at exit.
#include <cstdint>

#include "platform/library/DynamicLibrary.h"

class CModuleCache {
 public:
  struct Entry {
    int32_t refCount = 0;
    char baseName[128] = {};  // file-name part of the path it was loaded from
    ModuleHandle module = nullptr;
  };

  explicit CModuleCache(IDynamicLibraries& libraries = SystemLibraries());
  ~CModuleCache();  // frees the table, not the libraries (FreeAll does)
  CModuleCache(const CModuleCache&) = delete;
  CModuleCache& operator=(const CModuleCache&) = delete;

  // The library whose base name (compared without regard to case) is cached,
  // with one more user; else the library at path (whole path, bare names
  // looked up by the library layer), entered with one user. Null when it
  // cannot be loaded or its base name does not fit; nothing is entered then.
  ModuleHandle Load(const char* path);
  // One user less for every entry holding module; the library stays loaded.
  int Release(ModuleHandle module);
  // Unloads every cached library once and empties the table (at exit).
  void FreeAll();
  // An entry of a cached library, through the same library layer.
  void* GetProc(ModuleHandle module, const char* name);

  int GetCount() const { return count; }
  int GetCapacity() const { return capacity; }
  const Entry* GetEntry(int i) const { return i >= 0 && i < count ? &entries[i] : nullptr; }

 private:
  IDynamicLibraries& libraries;
  Entry* entries = nullptr;
  int count = 0;
  int capacity = 0;
};
