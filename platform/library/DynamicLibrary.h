#pragma once
// Loading plug-in libraries by file name and looking up their entries.
// `SystemLibraries()` is the dlopen backend; the tests' `FakeLibraries`
// (tests/support/platform/FakeLibraries.h) serves them without files.
#include <string>
#include <vector>

using ModuleHandle = void*;

class IDynamicLibraries {
 public:
  virtual ~IDynamicLibraries() = default;
  // Loads the library that path names; null when it cannot be loaded. A bare
  // name (no '/' or '\') is looked up in searchDirs in order (the working
  // directory when the list is empty) and then in the program's directory.
  virtual ModuleHandle Open(const char* path, const std::vector<std::string>& searchDirs) = 0;
  ModuleHandle Open(const char* path) { return Open(path, {}); }
  // The named entry, or null.
  virtual void* Symbol(ModuleHandle module, const char* name) = 0;
  virtual void Close(ModuleHandle module) = 0;
};

// The process-wide dlopen backend. Why its last Open on this thread found
// nothing ("PATH: why") is the thread's last library error
// (LastError(FailureSource::Library), base/LastError.h); empty after an Open
// that succeeded.
IDynamicLibraries& SystemLibraries();

// The load address of the shared object (or the program) that holds
// address, null when none does: two addresses lie in the same library when
// their bases are equal.
const void* LibraryBaseOf(const void* address);

// Where a library named by path is looked for: a path with a folder part is
// used as given (with '\' turned into '/'); a bare name yields one candidate
// per search folder (the working directory "." when none is given) and then
// the program's directory. An existing file is also found when only the case
// of its name differs.
std::vector<std::string> LibraryCandidates(const char* path, const std::vector<std::string>& searchDirs);
