#pragma once
// Effect and voice-renderer libraries are loaded once per base file name and
// counted by their users. The cache is a library layer of its own over the
// one it is given: opening counts one user more and closing one less, so a
// LibraryBinding over it counts as it binds. The program makes one, which its
// songs reach through their services, and frees every library in it at exit.
#include <cstdint>

#include "platform/library/DynamicLibrary.h"

class CModuleCache final : public IDynamicLibraries {
 public:
  struct Entry {
    int32_t refCount = 0;
    char baseName[128] = {};  // file-name part of the path it was loaded from
    ModuleHandle module = nullptr;
  };

  explicit CModuleCache(IDynamicLibraries& libraries = SystemLibraries());
  ~CModuleCache() override;  // frees the table, not the libraries (FreeAll does)
  CModuleCache(const CModuleCache&) = delete;
  CModuleCache& operator=(const CModuleCache&) = delete;

  // The library whose base name (compared without regard to case) is cached,
  // with one more user; else the library at path (whole path, bare names
  // looked up by the library layer), entered with one user. Null when it
  // cannot be loaded or its base name does not fit; nothing is entered then.
  ModuleHandle Load(const char* path) { return Open(path, {}); }
  // One user less for every entry holding module; the library stays loaded.
  int Release(ModuleHandle module);
  // Unloads every cached library once and empties the table (at exit).
  void FreeAll();
  // An entry of a cached library, through the same library layer.
  void* GetProc(ModuleHandle module, const char* name) { return libraries.Symbol(module, name); }

  // --- as a library layer ---
  // Load, with a bare name looked up in searchDirs by the layer below.
  ModuleHandle Open(const char* path, const std::vector<std::string>& searchDirs) override;
  using IDynamicLibraries::Open;
  void* Symbol(ModuleHandle module, const char* name) override { return GetProc(module, name); }
  void Close(ModuleHandle module) override { Release(module); }

  int GetCount() const { return count; }
  int GetCapacity() const { return capacity; }
  const Entry* GetEntry(int i) const { return i >= 0 && i < count ? &entries[i] : nullptr; }

 private:
  IDynamicLibraries& libraries;
  Entry* entries = nullptr;
  int count = 0;
  int capacity = 0;
};
