#include "player/archive/ArchiverLibraries.h"

#include <map>
#include <string>

#include "ArchiverBinding.h"
#include "base/TextHelpers.h"
#include "player/archive/ArchiveListing.h"
#include "player/archive/ArchiverCommand.h"

namespace {

uint32_t FormatsOf(int32_t kind) { return FindArchiverKind(kind)->formats; }

template <int32_t Kind>
ArchiveHandle OpenArchiveEntry(void*, const char* path, uint32_t) {
  return OpenListing(path, FormatsOf(Kind));
}

template <int32_t Kind>
int32_t GetFileCountEntry(const char* path) {
  OpenedArchive archive;
  if (!OpenArchiveFile(path, FormatsOf(Kind), archive)) return -1;
  return int32_t(ListMembers(*archive.reader).size());
}

template <int32_t Kind>
int32_t CommandEntry(void*, const char* commandLine, char* output, uint32_t outputSize) {
  return RunArchiverCommand(Kind, commandLine, output, outputSize);
}

int32_t GetVersionEntry() { return ArchiverVersion; }

int32_t ExtractMemEntry(void*, const char*, uint8_t*, uint32_t, int32_t*, uint16_t*, uint32_t*) { return -1; }

template <typename F>
void* Entry(F* f) {
  return reinterpret_cast<void*>(f);
}

struct Library {
  int32_t kind;
  std::map<std::string, void*> entries;
};

template <int32_t Kind>
Library MakeLibrary() {
  const std::string p = FindArchiverKind(Kind)->prefix;
  Library library{Kind,
                  {
                      {p + "GetVersion", Entry(&GetVersionEntry)},
                      {p + "GetFileCount", Entry(&GetFileCountEntry<Kind>)},
                      {p + "OpenArchive", Entry(&OpenArchiveEntry<Kind>)},
                      {p + "FindFirst", Entry(&FindFirstListed)},
                      {p + "FindNext", Entry(&FindNextListed)},
                      {p + "CloseArchive", Entry(&CloseListing)},
                      {p, Entry(&CommandEntry<Kind>)},
                  }};
  if (Kind != ArchiverZip) library.entries.emplace(p + "ExtractMem", Entry(&ExtractMemEntry));
  return library;
}

class BuiltinLibraries final : public IDynamicLibraries {
 public:
  BuiltinLibraries()
      : libraries_{MakeLibrary<ArchiverLha>(), MakeLibrary<ArchiverZip>(), MakeLibrary<ArchiverRar>(),
                   MakeLibrary<ArchiverCab>()} {}

  ModuleHandle Open(const char* path, const std::vector<std::string>&) override {
    for (Library& library : libraries_) {
      const ArchiverKindInfo* kind = FindArchiverKind(library.kind);
      if (MatchNoCase(path, kind->library) && ArchiveSystem().Supports(kind->formats)) return &library;
    }
    return nullptr;
  }
  using IDynamicLibraries::Open;

  void* Symbol(ModuleHandle module, const char* name) override {
    if (module == nullptr || name == nullptr) return nullptr;
    const auto& entries = static_cast<Library*>(module)->entries;
    auto it = entries.find(name);
    return it == entries.end() ? nullptr : it->second;
  }

  void Close(ModuleHandle) override {}

 private:
  Library libraries_[4];
};

}  // namespace

IDynamicLibraries& ArchiverLibraries() {
  static BuiltinLibraries libraries;
  return libraries;
}
