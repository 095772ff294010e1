#pragma once
// The listing emulation of a zip binding whose library has no listing
// entries: OpenArchive runs the command entry's listing ("-l --i") and
// keeps up to 128 members, one per output line of the form "name size
// compressedsize"; FindFirst and FindNext give them in order (the wildcard
// is not applied). One listing at a time: a second OpenArchive replaces
// the first.
#include <cstdint>

#include "ArchiverBinding.h"

constexpr int32_t ZipListingRecords = 128;
constexpr uint32_t ZipListingOutputSize = 8000;

struct ZipListingState {
  CArchiver* host = nullptr;  // the binding whose command entry lists
  int32_t listingHandle = -1;
  int32_t entryCount = -1;
  int32_t cursor = 0;
  ArchiverInfo records[ZipListingRecords] = {};
};

// Points binding's OpenArchive, FindFirst, FindNext and CloseArchive at
// the emulation, which runs binding's command entry and keeps its listing
// in listing. The entries are called by address with no binding of their
// own, so they serve the listing installed last, one at a time.
void InstallZipListing(CArchiver* binding, ZipListingState* listing);
// Forgets listing when it is the one the entries serve.
void RemoveZipListing(const ZipListingState* listing);

ArchiveHandle UnzipListOpenArchive(void* window, const char* path, uint32_t mode);
int32_t UnzipListFindFirst(ArchiveHandle handle, const char* wildcard, ArchiverInfo* info);
int32_t UnzipListFindNext(ArchiveHandle handle, ArchiverInfo* info);
int32_t UnzipListCloseArchive(ArchiveHandle handle);
