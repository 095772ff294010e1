#include "platform/library/CountedLibraries.h"

#include <cstdint>

CountedLibraries::~CountedLibraries() {
  for (auto& [key, held] : held_) held.below->Close(held.module);
}

void CountedLibraries::RememberMisses(bool on) {
  rememberMisses_ = on;
  if (!on) misses_.clear();
}

// The layer below is part of the name: the same name may be another library
// there.
std::string CountedLibraries::Key(const char* path, const std::vector<std::string>& searchDirs) const {
  std::string key = std::to_string(reinterpret_cast<uintptr_t>(below_));
  key += '\0';
  key += path;
  for (const std::string& dir : searchDirs) {
    key += '\0';
    key += dir;
  }
  return key;
}

ModuleHandle CountedLibraries::Open(const char* path, const std::vector<std::string>& searchDirs) {
  if (path == nullptr || *path == 0) return below_->Open(path, searchDirs);
  const std::string key = Key(path, searchDirs);
  if (auto it = held_.find(key); it != held_.end()) {
    it->second.users += 1;
    return it->second.module;
  }
  if (misses_.count(key) != 0) return nullptr;
  ModuleHandle module = below_->Open(path, searchDirs);
  if (module == nullptr) {
    if (rememberMisses_) misses_.insert(key);
    return nullptr;
  }
  held_.emplace(key, Held{module, below_, 1});
  names_.emplace(module, key);
  return module;
}

void* CountedLibraries::Symbol(ModuleHandle module, const char* name) {
  auto it = names_.find(module);
  return it != names_.end() ? held_.at(it->second).below->Symbol(module, name) : nullptr;
}

// Under two names (two paths to one file) a library is held twice below:
// whichever name loses its last user, one of the two goes.
void CountedLibraries::Close(ModuleHandle module) {
  auto it = names_.find(module);
  if (it == names_.end()) return;
  auto held = held_.find(it->second);
  if (--held->second.users > 0) return;
  held->second.below->Close(module);
  held_.erase(held);
  names_.erase(it);
}

int CountedLibraries::Users(ModuleHandle module) const {
  int users = 0;
  for (auto [it, end] = names_.equal_range(module); it != end; ++it) users += held_.at(it->second).users;
  return users;
}
