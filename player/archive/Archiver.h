#pragma once
// The archiver bindings (one per kind: lha, zip, rar, cab), the set of the
// four, and the extraction of archive members into the private temporary
// folder.
//
// A member path names one member of an archive: "\n" archive path "\n"
// member name (the file selector builds them; the host services, the
// playlist and the window take them). Everything here runs on the window
// thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ArchiverBinding.h"

class IArchiveSystem;
class IDynamicLibraries;
struct ZipListingState;

// Bytes the out buffer of ExtractArchiveMember holds at least.
constexpr size_t ArchiveOutSize = 1024;

// One binding. Load opens the kind's library ("unlha32.dll", "unzip32.dll",
// "unrar32.dll", "cab32.dll") from the libraries given and looks up its
// entries; a zip library without the four listing entries gets the listing
// emulation. A library that opens but lacks an entry stays open with
// loaded = 0.
class CArchiveDll final : public CArchiver {
 public:
  CArchiveDll(int32_t kind, IDynamicLibraries& libraries);
  ~CArchiveDll();
  CArchiveDll(const CArchiveDll&) = delete;
  CArchiveDll& operator=(const CArchiveDll&) = delete;

  int32_t Load() override;
  int32_t Kind() const { return kind_; }

 private:
  void Unload();
  int32_t kind_;
  IDynamicLibraries& libraries_;
  std::unique_ptr<ZipListingState> zipListing_;  // zip only
};

// The four bindings in the order lha, zip, rar, cab, made and loaded
// together and deleted together in the same order; whoever makes them hands
// them to the player (member opens) and the demo manager (the host
// services' archive entries). The program makes one set: the in-process
// archivers' entries are plain functions, which read through the set that
// opened their library last (ArchiverLibraries.h).
class CArchiverBindings final {
 public:
  // Over the program's own in-process archivers (ArchiverLibraries.h),
  // which read archives through archives.
  explicit CArchiverBindings(IArchiveSystem& archives);
  // Over the libraries given, which outlive the bindings.
  explicit CArchiverBindings(IDynamicLibraries& libraries);
  // Deletes the bindings (then the program's own archivers).
  ~CArchiverBindings();
  CArchiverBindings(const CArchiverBindings&) = delete;
  CArchiverBindings& operator=(const CArchiverBindings&) = delete;

  // The binding of kind 1 lha, 2 zip, 3 rar, 4 cab; null for any other.
  CArchiver* Get(int32_t kind) const;

  // Extracts member of archive into the private folder (TempFolder(); made
  // first when there is none): out (ArchiveOutSize bytes) receives the
  // private folder followed by the member's name with '/' separators and is
  // returned once that regular file was written; on any failure (a refused
  // name, no binding, an archive or member that cannot be read) out is ""
  // and the result null, and nothing needs deleting.
  const char* ExtractMember(const char* archive, const char* member, char* out) const;
  // Extracts every member of the archive at path into the private folder
  // through its own kind's binding; the folder, or null when the archive
  // cannot be read, a member is refused (nothing is written then) or a
  // write fails (what was written stays until exit). path is not changed.
  const char* ExtractArchive(char* path) const;

 private:
  static constexpr int32_t KindCount = 4;
  void Create(IDynamicLibraries& libraries);
  // The program's own archivers, when the bindings were made over them;
  // they go after the bindings.
  std::unique_ptr<IDynamicLibraries> ownLibraries_;
  std::unique_ptr<CArchiveDll> bindings_[KindCount];
};

// The kind that reads an archive by its extension, compared without case:
// lzh and lha 1, rar 3, cab 4, any other 2 (zip, mdz, xmz, ...).
int32_t ArchiverKindFor(const char* archivePath);

// The archive and the member a member path names. False, both "", for a
// path without its two line feeds or with an archive field longer than an
// archive's path may be.
bool SplitMemberPath(const char* memberPath, std::string& archive, std::string& member);
// ExtractMember of what a member path names, through bindings (null: none
// were made, so no member extracts). A path that does not begin with a line
// feed is returned as it is; one that does not split fails.
const char* ExtractArchiveMember(const CArchiverBindings* bindings, const char* memberPath, char* out);
