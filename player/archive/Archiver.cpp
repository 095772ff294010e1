/*
 * Binds each archiver kind's entries from a set of libraries and extracts archive members into the
 * private temporary folder through those entries. CArchiverBindings makes one CArchiveDll per kind
 * in the order lha, zip, rar, cab, keeps it at index kind - 1, and loads each once at
 * construction. An extraction picks the binding by the archive's extension, builds a command line
 * from the kind's switches with the archive, the folder and the member in double quotes, and runs
 * it through the binding's command entry. Success is judged by the entry's zero result and then by
 * the file it should have written. ExtractArchiveMember first splits a line-feed member path into
 * its archive and member, then hands them to ExtractMember.
 */
#include "player/archive/Archiver.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/TextHelpers.h"
#include "platform/library/DynamicLibrary.h"
#include "platform/library/LibraryBinding.h"
#include "player/archive/ArchiverCommand.h"
#include "player/archive/ArchiverLibraries.h"
#include "player/archive/ConsoleLine.h"
#include "player/archive/MemberName.h"
#include "player/archive/TempFolder.h"
#include "player/archive/ZipListing.h"

namespace {

// Longest archive path a member path may carry.
constexpr size_t MaxArchivePath = 4096;
// Size of the console buffer handed to a whole-archive command; its text is never read afterwards.
constexpr uint32_t WholeOutputSize = 4096;

// The entries of a binding of kind, after the kind's prefix (the command
// entry is the prefix alone). A zip library may lack the four listing
// entries: the listing emulation stands in for them. ExtractMem is not
// looked up for zip.
std::vector<LibraryEntry> EntriesOf(CArchiver& b, int32_t kind) {
  // For zip the four listing entries are optional and ExtractMem is left out, so a zip binding's
  // list has one entry fewer than the other kinds'.
  const bool zip = kind == ArchiverZip;
  const LibraryEntry::Need listing = zip ? LibraryEntry::Optional : LibraryEntry::Required;
  // GetFileCount names no need and so takes LibraryEntry's default.
  std::vector<LibraryEntry> entries = {{"GetVersion", b.getVersion, LibraryEntry::Required},
                                       {"GetFileCount", b.getFileCount},
                                       {"OpenArchive", b.openArchive, listing},
                                       {"FindFirst", b.findFirst, listing},
                                       {"FindNext", b.findNext, listing},
                                       {"CloseArchive", b.closeArchive, listing},
                                       {"", b.command, LibraryEntry::Required}};
  if (!zip) entries.push_back({"ExtractMem", b.extractMem, LibraryEntry::Required});
  return entries;
}

// The folder members go to, made when there is none yet.
const char* Folder() {
  const char* folder = TempFolder();
  // CreateTempFolder can return null, which is why every caller of Folder checks the result.
  if (*folder == 0) folder = CreateTempFolder(nullptr);
  return folder;
}

std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

}  // namespace

CArchiveDll::CArchiveDll(int32_t kind, IDynamicLibraries& libraries) : kind_(kind), libraries_(libraries) {
  // Only a zip binding owns listing state; for the other kinds zipListing_ stays null and Unload
  // passes null to RemoveZipListing.
  if (kind_ == ArchiverZip) zipListing_ = std::make_unique<ZipListingState>();
}

CArchiveDll::~CArchiveDll() { Unload(); }

void CArchiveDll::Unload() {
  // Unload runs at the start of every Load and in the destructor, so a reload always starts with
  // no listing emulation and no bound entries.
  RemoveZipListing(zipListing_.get());
  LibraryBinding(library, libraries_).Close(EntriesOf(*this, kind_));
  loaded = 0;
}

int32_t CArchiveDll::Load() {
  Unload();
  const ArchiverKindInfo* kind = FindArchiverKind(kind_);
  if (!kind) return 0;
  LibraryBinding binding(library, libraries_);
  if (!binding.Open(kind->library)) return 0;
  // A library that opens but lacks an entry stays open, not loaded.
  const bool complete = binding.Bind(EntriesOf(*this, kind_), kind->prefix);
  // The emulation is installed whenever any listing entry is missing, whatever complete says,
  // because those entries are optional for zip and their absence does not fail Bind.
  if (kind_ == ArchiverZip && (!openArchive || !findFirst || !findNext || !closeArchive))
    InstallZipListing(this, zipListing_.get());
  // loaded is 1 only when every required entry was found; a library that opened but lacks one is
  // left open with loaded 0.
  loaded = complete ? 1 : 0;
  return loaded;
}

CArchiverBindings::CArchiverBindings(IDynamicLibraries& libraries) { Create(libraries); }

CArchiverBindings::CArchiverBindings(IArchiveSystem& archives)
    : ownLibraries_(MakeArchiverLibraries(archives)) {
  Create(*ownLibraries_);
}

void CArchiverBindings::Create(IDynamicLibraries& libraries) {
  // Each kind's value minus one is its slot in bindings_, so lha goes to slot 0 and cab to slot 3.
  const int32_t order[KindCount] = {ArchiverLha, ArchiverZip, ArchiverRar, ArchiverCab};
  for (int32_t kind : order) {
    bindings_[kind - 1] = std::make_unique<CArchiveDll>(kind, libraries);
    bindings_[kind - 1]->Load();
  }
}

CArchiverBindings::~CArchiverBindings() {
  // The bindings are reset before ownLibraries_ so that each binding's Unload can still close its
  // library through the set it came from.
  for (std::unique_ptr<CArchiveDll>& binding : bindings_) binding.reset();
  ownLibraries_.reset();
}

CArchiver* CArchiverBindings::Get(int32_t kind) const {
  // Kinds outside 1 to 4 give null instead of indexing past the array.
  return kind >= 1 && kind <= KindCount ? bindings_[kind - 1].get() : nullptr;
}

int32_t ArchiverKindFor(const char* archivePath) {
  // A null path is read as "", which has no extension and so falls through to zip.
  const char* ext = GetExtension(archivePath ? archivePath : "");
  if (MatchNoCase(ext, "lzh") || MatchNoCase(ext, "lha")) return ArchiverLha;
  if (MatchNoCase(ext, "rar")) return ArchiverRar;
  if (MatchNoCase(ext, "cab")) return ArchiverCab;
  // Any unlisted extension, or none, goes to zip.
  return ArchiverZip;
}

bool SplitMemberPath(const char* memberPath, std::string& archive, std::string& member) {
  archive.clear();
  member.clear();
  // A member path must start with a line feed; anything else is not split.
  if (memberPath == nullptr || memberPath[0] != '\n') return false;
  char field[MaxArchivePath];
  // SplitArchiveSpec copies up to the next line feed, cut to sizeof field - 1 bytes, and returns
  // where that line feed or the end of the text is.
  const char* end = SplitArchiveSpec(memberPath + 1, field);
  // The archive's field must end in the second line feed and fit whole.
  if (end == nullptr || *end != '\n' || size_t(end - (memberPath + 1)) >= sizeof field) return false;
  archive = field;
  member = end + 1;
  return true;
}

const char* CArchiverBindings::ExtractMember(const char* archive, const char* member, char* out) const {
  if (out == nullptr) return nullptr;
  // out is cleared before any check so that every later failure leaves it "".
  out[0] = 0;
  if (archive == nullptr || member == nullptr) return nullptr;
  // A double quote is refused because Quoted cannot escape one, and a quote inside a field would
  // break the command line's fields.
  if (archive[0] == 0 || std::strchr(archive, '"') || !IsSafeMemberName(member)) return nullptr;

  const int32_t kind = ArchiverKindFor(archive);
  CArchiver* binding = Get(kind);
  if (!binding || !binding->command) return nullptr;
  const char* folder = Folder();
  if (!folder) return nullptr;
  const std::string path = folder + MemberPath(member);
  // The result must leave room for its terminator in out's ArchiveOutSize bytes: a path of 1023
  // bytes fits, one of 1024 does not.
  if (path.size() >= ArchiveOutSize) return nullptr;

  const std::string commandLine = std::string(FindArchiverKind(kind)->memberSwitches) + " " +
                                  Quoted(archive) + " " + Quoted(folder) + " " + Quoted(member);
  // The entry is given a size of 0, so no console text is asked for; the one-byte array only gives
  // it a non-null pointer.
  char output[1] = {0};
  if (binding->command(nullptr, commandLine.c_str(), output, 0) != 0) return nullptr;
  // Only a file that is there now counts as extracted.
  struct stat st;
  // lstat rather than stat, so a symbolic link at the path counts as failure; only a regular file
  // counts as extracted.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  // Copying with the terminator fits because of the size check made before the command ran.
  std::memcpy(out, path.c_str(), path.size() + 1);
  return out;
}

const char* ExtractArchiveMember(const CArchiverBindings* bindings, const char* memberPath, char* out) {
  if (memberPath == nullptr) return nullptr;
  // A plain file path comes back unchanged and out is not touched.
  if (memberPath[0] != '\n') return memberPath;
  if (out == nullptr) return nullptr;
  out[0] = 0;
  std::string archive, member;
  if (!bindings || !SplitMemberPath(memberPath, archive, member)) return nullptr;
  return bindings->ExtractMember(archive.c_str(), member.c_str(), out);
}

const char* CArchiverBindings::ExtractArchive(char* path) const {
  if (path == nullptr || *path == 0 || std::strchr(path, '"')) return nullptr;
  const int32_t kind = ArchiverKindFor(path);
  CArchiver* binding = Get(kind);
  if (!binding || !binding->command) return nullptr;
  const char* folder = Folder();
  if (!folder) return nullptr;
  const std::string commandLine =
      std::string(FindArchiverKind(kind)->wholeSwitches) + " " + Quoted(path) + " " + Quoted(folder) + " *.*";
  std::string output(WholeOutputSize, '\0');
  // The whole-archive command's result says nothing about which members were written; only the
  // folder is returned.
  if (binding->command(nullptr, commandLine.c_str(), output.data(), WholeOutputSize) != 0) return nullptr;
  return folder;
}
