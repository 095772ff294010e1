#pragma once
// A library layer that opens each library once over the layer below and
// counts its users: an Open of a name it holds (with the same search
// folders, through the same layer below) gives the held handle with one user
// more and asks the layer below nothing; each Close is one user less, and the
// last lets the library go in the layer below. Every user thus owns its
// library as if it had opened it alone, while a name is looked up once.
//
// While misses are remembered, a name the layer below found nothing for is
// not looked up again (a run of settings lines naming a missing library, or a
// built-in reader's name, searches the folders once).
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/library/DynamicLibrary.h"

class CountedLibraries final : public IDynamicLibraries {
 public:
  explicit CountedLibraries(IDynamicLibraries& below = SystemLibraries()) : below_(&below) {}
  // Lets go, in the layer below, what is still held.
  ~CountedLibraries() override;
  CountedLibraries(const CountedLibraries&) = delete;
  CountedLibraries& operator=(const CountedLibraries&) = delete;

  // The layer below for the Opens that follow; a library opened before is
  // still looked up and let go where it was opened.
  void SetBelow(IDynamicLibraries& below) { below_ = &below; }
  // Turning it off forgets the misses remembered.
  void RememberMisses(bool on);

  ModuleHandle Open(const char* path, const std::vector<std::string>& searchDirs) override;
  using IDynamicLibraries::Open;
  void* Symbol(ModuleHandle module, const char* name) override;
  void Close(ModuleHandle module) override;

  // The users of module (0 when it is not held).
  int Users(ModuleHandle module) const;

 private:
  struct Held {
    ModuleHandle module;
    IDynamicLibraries* below;
    int users;
  };
  std::string Key(const char* path, const std::vector<std::string>& searchDirs) const;

  IDynamicLibraries* below_;
  std::unordered_map<std::string, Held> held_;                // by Key
  std::unordered_multimap<ModuleHandle, std::string> names_;  // the keys each handle is held under
  std::unordered_set<std::string> misses_;
  bool rememberMisses_ = false;
};
