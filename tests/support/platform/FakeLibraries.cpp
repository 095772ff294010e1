/*
 * Uses the address of each registered Library record as its module handle, so Symbol and Close
 * find a library by comparing that address across the map.
 */
#include "support/platform/FakeLibraries.h"

void FakeLibraries::Add(const std::string& path, std::map<std::string, void*> entries) {
  // Adding a path again replaces its entries but keeps its open count.
  libraries_[path].entries = std::move(entries);
}

ModuleHandle FakeLibraries::Open(const char* path, const std::vector<std::string>&) {
  ++asks_;
  if (path == nullptr) return nullptr;
  auto it = libraries_.find(path);
  if (it == libraries_.end()) return nullptr;
  ++it->second.open;
  ++opens_;
  return &it->second;
}

void* FakeLibraries::Symbol(ModuleHandle module, const char* name) {
  for (auto& [path, library] : libraries_) {
    if (&library == module) {
      auto e = library.entries.find(name);
      return e != library.entries.end() ? e->second : nullptr;
    }
  }
  return nullptr;
}

void FakeLibraries::Close(ModuleHandle module) {
  for (auto& [path, library] : libraries_) {
    // Closing a library that is not open, or passing an unknown handle, changes no count.
    if (&library == module && library.open > 0) {
      --library.open;
      ++closes_;
    }
  }
}

int FakeLibraries::OpenCount(const std::string& path) const {
  auto it = libraries_.find(path);
  return it != libraries_.end() ? it->second.open : 0;
}
