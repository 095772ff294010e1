/*
 * Implements the dlopen-backed library layer and the search behind it: LibraryCandidates turns a
 * name into file paths, each resolved without regard to case, and Open tries them in order,
 * keeping the first loader error as the thread's library error. Symbol and Close pass a non-null
 * handle to dlsym and dlclose.
 */
#include "platform/library/DynamicLibrary.h"

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>

#include "base/Folders.h"
#include "base/LastError.h"
#include "base/TextHelpers.h"

namespace {

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// path as it stands, or the entry of its folder whose name differs only in
// case; the path itself when neither exists.
std::string FindIgnoringCase(const std::string& path) {
  if (IsFile(path)) return path;
  const std::string dir = FolderOf(path);
  const char* name = GetFileName(path.c_str(), PathSeparators::SlashOnly);
  std::string found = path;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      // A case-insensitive match that is not a regular file, such as a folder, is dropped and the
      // scan goes on.
      if (strcasecmp(e->d_name, name) == 0) {
        found = InFolder(dir, e->d_name);
        if (IsFile(found)) break;
        found = path;
      }
    }
    closedir(d);
  }
  return found;
}

class SystemDynamicLibraries : public IDynamicLibraries {
 public:
  ModuleHandle Open(const char* path, const std::vector<std::string>& searchDirs) override {
    constexpr FailureSource Library = FailureSource::Library;
    ClearLastError(Library);
    if (path == nullptr || *path == 0) {
      SetLastError(Library, "no library name");
      return nullptr;
    }
    for (const std::string& candidate : LibraryCandidates(path, searchDirs)) {
      // Missing candidates are skipped, so a name found nowhere ends with the not-found message
      // rather than a loader error.
      if (!IsFile(candidate)) continue;
      // RTLD_NOW resolves every symbol at load, so an incomplete library fails here instead of at
      // its first call.
      if (void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        ClearLastError(Library);
        return module;
      }
      // dlerror names the file already.
      const char* why = dlerror();
      // The error was cleared on entry, so only the first failing candidate's reason is kept.
      if (LastError(Library).empty()) SetLastError(Library, why ? why : candidate + ": cannot be loaded");
    }
    if (LastError(Library).empty()) SetLastError(Library, std::string(path) + ": not found");
    return nullptr;
  }
  void* Symbol(ModuleHandle module, const char* name) override {
    return module != nullptr ? dlsym(module, name) : nullptr;
  }
  void Close(ModuleHandle module) override {
    if (module != nullptr) dlclose(module);
  }
};

}  // namespace

IDynamicLibraries& SystemLibraries() {
  static SystemDynamicLibraries libraries;
  return libraries;
}

const void* LibraryBaseOf(const void* address) {
  Dl_info info;
  if (address == nullptr || dladdr(address, &info) == 0) return nullptr;
  return info.dli_fbase;
}

std::vector<std::string> LibraryCandidates(const char* path, const std::vector<std::string>& searchDirs) {
  std::string name = path != nullptr ? path : "";
  bool bare = true;
  for (char& c : name) {
    if (c == '\\') c = '/';
    if (c == '/') bare = false;
  }
  std::vector<std::string> out;
  if (name.empty()) return out;
  if (!bare) {
    out.push_back(FindIgnoringCase(name));
    return out;
  }
  std::vector<std::string> dirs = searchDirs;
  if (dirs.empty()) dirs.push_back(".");
  // The program's directory always comes last: "fx.so" with no folders yields ./fx.so, then fx.so
  // in the program's directory.
  dirs.push_back(ProgramDirectory());
  for (const std::string& dir : dirs) {
    std::string base = dir.empty() ? "." : dir;
    for (char& c : base) {
      if (c == '\\') c = '/';
    }
    out.push_back(FindIgnoringCase(InFolder(base, name)));
  }
  return out;
}
