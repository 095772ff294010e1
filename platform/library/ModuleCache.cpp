/*
 * Keeps a growable array of entries, each a base file name with its handle from the layer below
 * and a user count; Open counts a cached entry up or loads and appends one, Release counts down
 * without unloading, and FreeAll unloads all entries.
 */
#include "platform/library/ModuleCache.h"

#include <cstring>

#include "base/TextHelpers.h"

CModuleCache::CModuleCache(IDynamicLibraries& libs) : libraries(libs) {}

CModuleCache::~CModuleCache() { delete[] entries; }

ModuleHandle CModuleCache::Open(const char* path, const std::vector<std::string>& searchDirs) {
  if (path == nullptr || *path == 0) return nullptr;
  const char* base = GetFileName(path);
  for (int i = 0; i < count; ++i) {
    // A hit matches on the base name alone, so a different path or search folders for the same
    // file name return the library first loaded.
    if (MatchNoCase(entries[i].baseName, base)) {
      entries[i].refCount += 1;
      return entries[i].module;
    }
  }
  // A name that does not fit the table could collide with another when cut.
  if (std::strlen(base) >= sizeof(Entry::baseName) || *base == 0) return nullptr;
  ModuleHandle module = libraries.Open(path, searchDirs);
  if (module == nullptr) return nullptr;
  if (count == capacity) {
    // The table grows by four entries at a time: capacity 0, then 4, then 8.
    Entry* grown = new Entry[capacity + 4];
    for (int i = 0; i < count; ++i) grown[i] = entries[i];
    delete[] entries;
    entries = grown;
    capacity += 4;
  }
  Entry& e = entries[count];
  e.module = module;
  std::strcpy(e.baseName, base);
  e.refCount = 1;
  count += 1;
  return module;
}

int CModuleCache::Release(ModuleHandle module) {
  if (module == nullptr) return 1;
  for (int i = 0; i < count; ++i) {
    // A count never goes below 0, and Release always returns 1.
    if (entries[i].module == module && entries[i].refCount > 0) entries[i].refCount -= 1;
  }
  return 1;
}

void CModuleCache::FreeAll() {
  for (int i = 0; i < count; ++i) {
    libraries.Close(entries[i].module);
    entries[i] = Entry();
  }
  // The handles are gone: a later Load must not hand one out again.
  count = 0;
}
