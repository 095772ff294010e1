/*
 * Serves the four archiver libraries from inside the program: each Library is a table from entry
 * name to a function of this file, and BuiltinLibraries opens one when the name matches ignoring
 * case and the archive reader supports the kind's formats. The entries are per-kind template
 * functions with no context, so each finds its archive reader through a global list per kind of
 * the Library objects holding it open. A Library joins that list on its first open and leaves on
 * its last close or when its set is destroyed, and the entries read through the last one joined.
 * The lists are guarded by one mutex.
 */
#include "player/archive/ArchiverLibraries.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ArchiverBinding.h"
#include "base/TextHelpers.h"
#include "player/archive/ArchiveListing.h"
#include "player/archive/ArchiverCommand.h"

namespace {

constexpr int32_t KindCount = 4;

// Assumes a kind from 1 to 4; FindArchiverKind gives null for any other.
uint32_t FormatsOf(int32_t kind) { return FindArchiverKind(kind)->formats; }

struct Library {
  int32_t kind;
  std::map<std::string, void*> entries;
  IArchiveSystem* archives = nullptr;
  // Count of opens not yet closed; the Library joins the holder list at the first open and leaves
  // at the last close.
  int32_t opens = 0;
};

// The sets that hold each kind's library open, in the order they opened
// it: the kind's entries read through the last one, and when it lets go
// through the one before.
std::mutex holdersLock;
// One list per kind, at index kind - 1.
std::vector<const Library*> holders[KindCount];

void Hold(const Library& library) {
  std::lock_guard<std::mutex> lock(holdersLock);
  holders[library.kind - 1].push_back(&library);
}

void LetGo(const Library& library) {
  std::lock_guard<std::mutex> lock(holdersLock);
  auto& list = holders[library.kind - 1];
  // Every occurrence of this Library is removed from its kind's list.
  list.erase(std::remove(list.begin(), list.end(), &library), list.end());
}

// What the entries read while no set holds their library open.
class NoArchives final : public IArchiveSystem {
 public:
  bool Supports(uint32_t) override { return false; }
  std::unique_ptr<IArchiveReader> Open(int, uint64_t, uint32_t) override { return nullptr; }
  std::unique_ptr<IArchiveReader> OpenMemory(const void*, size_t, uint32_t) override { return nullptr; }
};

template <int32_t Kind>
IArchiveSystem& ArchivesOf() {
  // With no holder, the entries read through this reader, which supports no format and opens
  // nothing, so every open fails.
  static NoArchives none;
  std::lock_guard<std::mutex> lock(holdersLock);
  const auto& list = holders[Kind - 1];
  return list.empty() ? none : *list.back()->archives;
}

template <int32_t Kind>
ArchiveHandle OpenArchiveEntry(void*, const char* path, uint32_t) {
  return OpenListing(ArchivesOf<Kind>(), path, FormatsOf(Kind));
}

template <int32_t Kind>
int32_t GetFileCountEntry(const char* path) {
  OpenedArchive archive;
  // -1 when the archive cannot be opened; otherwise the number of members ListMembers gives.
  if (!OpenArchiveFile(ArchivesOf<Kind>(), path, FormatsOf(Kind), archive)) return -1;
  return int32_t(ListMembers(*archive.reader).size());
}

template <int32_t Kind>
int32_t CommandEntry(void*, const char* commandLine, char* output, uint32_t outputSize) {
  return RunArchiverCommand(ArchivesOf<Kind>(), Kind, commandLine, output, outputSize);
}

int32_t GetVersionEntry() { return ArchiverVersion; }

// Memory extraction is not offered: this entry always returns -1.
int32_t ExtractMemEntry(void*, const char*, uint8_t*, uint32_t, int32_t*, uint16_t*, uint32_t*) { return -1; }

template <typename F>
void* Entry(F* f) {
  return reinterpret_cast<void*>(f);
}

template <int32_t Kind>
Library MakeLibrary(IArchiveSystem& archives) {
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
                  },
                  &archives};
  // Zip gets no ExtractMem, matching the bindings, which do not look it up for zip.
  if (Kind != ArchiverZip) library.entries.emplace(p + "ExtractMem", Entry(&ExtractMemEntry));
  return library;
}

class BuiltinLibraries final : public IDynamicLibraries {
 public:
  explicit BuiltinLibraries(IArchiveSystem& archives)
      : libraries_{MakeLibrary<ArchiverLha>(archives), MakeLibrary<ArchiverZip>(archives),
                   MakeLibrary<ArchiverRar>(archives), MakeLibrary<ArchiverCab>(archives)} {}
  ~BuiltinLibraries() override {
    // A Library still open when its set goes is taken off its list, so the entries stop reading
    // through a destroyed reader.
    for (Library& library : libraries_)
      if (library.opens > 0) LetGo(library);
  }

  ModuleHandle Open(const char* path, const std::vector<std::string>&) override {
    for (Library& library : libraries_) {
      const ArchiverKindInfo* kind = FindArchiverKind(library.kind);
      // A reader that lacks the kind's formats makes the open fail, so that kind's binding does
      // not load.
      if (MatchNoCase(path, kind->library) && library.archives->Supports(kind->formats)) {
        // Only the first open joins the holder list; later ones only count.
        if (library.opens++ == 0) Hold(library);
        return &library;
      }
    }
    return nullptr;
  }
  using IDynamicLibraries::Open;

  void* Symbol(ModuleHandle module, const char* name) override {
    if (module == nullptr || name == nullptr) return nullptr;
    // The handle is taken to be one of this set's Library objects, as Open returns.
    const auto& entries = static_cast<Library*>(module)->entries;
    auto it = entries.find(name);
    return it == entries.end() ? nullptr : it->second;
  }

  void Close(ModuleHandle module) override {
    for (Library& library : libraries_) {
      // Closing a handle that is not open does nothing; the close that brings the count to zero
      // removes the Library from its list.
      if (&library == module && library.opens > 0 && --library.opens == 0) LetGo(library);
    }
  }

 private:
  Library libraries_[KindCount];
};

}  // namespace

std::unique_ptr<IDynamicLibraries> MakeArchiverLibraries(IArchiveSystem& archives) {
  return std::make_unique<BuiltinLibraries>(archives);
}
