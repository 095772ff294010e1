// The archiver binding record as designed for a 32-bit target: 44 bytes,
// the table pointer at 0 and ten words after it; the information record
// 560 bytes with the name at 26.
#include <cstddef>

#include "ArchiverBinding.h"

static_assert(sizeof(void*) == 4, "compiled for a 32-bit target");

#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(CArchiver) == 44);
static_assert(offsetof(CArchiver, loaded) == 4);
static_assert(offsetof(CArchiver, getVersion) == 8);
static_assert(offsetof(CArchiver, openArchive) == 12);
static_assert(offsetof(CArchiver, findFirst) == 16);
static_assert(offsetof(CArchiver, findNext) == 20);
static_assert(offsetof(CArchiver, extractMem) == 24);
static_assert(offsetof(CArchiver, closeArchive) == 28);
static_assert(offsetof(CArchiver, getFileCount) == 32);
static_assert(offsetof(CArchiver, command) == 36);
static_assert(offsetof(CArchiver, library) == 40);

static_assert(sizeof(ArchiverInfo) == 560);
static_assert(offsetof(ArchiverInfo, originalSize) == 0);
static_assert(offsetof(ArchiverInfo, compressedSize) == 4);
static_assert(offsetof(ArchiverInfo, fileName) == 26);
static_assert(sizeof(ArchiveHandle) == 4);
