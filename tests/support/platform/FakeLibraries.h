#pragma once
// An in-memory stand-in for the library loader: tests register "files" with
// their entries and count opens and closes.
#include <map>
#include <string>

#include "platform/library/DynamicLibrary.h"

class FakeLibraries : public IDynamicLibraries {
 public:
  // Registers a loadable library under its path; entries name -> address.
  void Add(const std::string& path, std::map<std::string, void*> entries = {});

  ModuleHandle Open(const char* path, const std::vector<std::string>& searchDirs) override;
  using IDynamicLibraries::Open;
  void* Symbol(ModuleHandle module, const char* name) override;
  void Close(ModuleHandle module) override;

  // Opens minus closes of the library registered under path.
  int OpenCount(const std::string& path) const;
  int TotalOpens() const { return opens_; }
  // Every Open asked of it, found or not.
  int TotalAsks() const { return asks_; }
  int TotalCloses() const { return closes_; }

 private:
  struct Library {
    std::map<std::string, void*> entries;
    int open = 0;
  };
  std::map<std::string, Library> libraries_;
  int opens_ = 0;
  int closes_ = 0;
  int asks_ = 0;
};
