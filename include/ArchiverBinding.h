#pragma once
// The archiver binding: the record through which the file selector lists
// archive members (it reads the fields and calls the entries directly), the
// entry types, and the per-member information record of the common archiver
// interface. The record is eleven 32-bit words on the 32-bit design (44
// bytes); entries and handles are pointer wide here. The program keeps one
// binding per kind (CallBackTable::GetArchiver).
#include <cstddef>
#include <cstdint>

// Kinds as CallBackTable::GetArchiver takes them.
enum ArchiverKind : int32_t {
  ArchiverLha = 1,
  ArchiverZip = 2,
  ArchiverRar = 3,
  ArchiverCab = 4,
};

// An open listing; 0 is none.
typedef intptr_t ArchiveHandle;

// Results of FindFirst and FindNext.
constexpr int32_t ArchiverFound = 0;
constexpr int32_t ArchiverNoMore = -1;

// Results of the command entry other than 0 (success).
enum ArchiverError : int32_t {
  ArchiverErrorCommand = 1,  // not a command line this program builds
  ArchiverErrorFolder = 2,   // an output folder other than the private folder
  ArchiverErrorArchive = 3,  // the archive cannot be opened or read to its end
  ArchiverErrorMember = 4,   // no such member, or a member that is refused
  ArchiverErrorWrite = 5,    // a member could not be written
};

constexpr int32_t ArchiverInfoSize = 560;
constexpr int32_t ArchiverInfoNameSize = 513;

// One member as FindFirst and FindNext describe it. The bindings fill the
// sizes and the name; every other byte is 0.
struct ArchiverInfo {
  uint32_t originalSize;    // uncompressed bytes, at most 0xFFFFFFFF
  uint32_t compressedSize;  // 0 when the archive does not tell
  uint32_t crc;
  uint32_t flag;
  uint32_t osType;
  uint16_t ratio;
  uint16_t date;
  uint16_t time;
  char fileName[ArchiverInfoNameSize];  // zero-terminated Shift-JIS
  char reserved539[3];
  char attribute[8];
  char mode[8];
};

extern "C" {
// -> the version number (version x 100).
typedef int32_t (*ArchiverGetVersionProc)(void);
// (window, archive path, mode) -> a listing, 0 on failure. Window and mode
// are ignored.
typedef ArchiveHandle (*ArchiverOpenArchiveProc)(void* window, const char* path, uint32_t mode);
// (listing, wildcard, info) -> ArchiverFound with info filled, or
// ArchiverNoMore ("*.*" matches every member; otherwise '*' and '?').
typedef int32_t (*ArchiverFindFirstProc)(ArchiveHandle handle, const char* wildcard, ArchiverInfo* info);
typedef int32_t (*ArchiverFindNextProc)(ArchiveHandle handle, ArchiverInfo* info);
// Present for the interface; never used, answers -1.
typedef int32_t (*ArchiverExtractMemProc)(void* window, const char* commandLine, uint8_t* buffer,
                                          uint32_t size, int32_t* time, uint16_t* attributes,
                                          uint32_t* written);
typedef int32_t (*ArchiverCloseArchiveProc)(ArchiveHandle handle);
// (archive path) -> the number of members listed, -1 when it cannot be read.
typedef int32_t (*ArchiverGetFileCountProc)(const char* path);
// (window, command line, output, output size) -> 0 on success, else an
// ArchiverError. The output receives console text (the zip listing).
typedef int32_t (*ArchiverCommandProc)(void* window, const char* commandLine, char* output,
                                       uint32_t outputSize);
}

// The binding record. Callers test `loaded` before any entry. The table of
// virtual operations (its one slot: Load) stands at offset 0; never add a
// virtual operation or a virtual destructor.
class CArchiver {
 public:
  // 1 when the library and its entries are usable (sets loaded), else 0.
  virtual int32_t Load() = 0;

  int32_t loaded = 0;
  ArchiverGetVersionProc getVersion = nullptr;
  ArchiverOpenArchiveProc openArchive = nullptr;
  ArchiverFindFirstProc findFirst = nullptr;
  ArchiverFindNextProc findNext = nullptr;
  ArchiverExtractMemProc extractMem = nullptr;  // not looked up for zip
  ArchiverCloseArchiveProc closeArchive = nullptr;
  ArchiverGetFileCountProc getFileCount = nullptr;
  ArchiverCommandProc command = nullptr;
  void* library = nullptr;

 protected:
  CArchiver() = default;
  ~CArchiver() = default;
};

static_assert(sizeof(ArchiverInfo) == 560);
static_assert(offsetof(ArchiverInfo, originalSize) == 0 && offsetof(ArchiverInfo, compressedSize) == 4 &&
              offsetof(ArchiverInfo, fileName) == 26);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(CArchiver) == 44);
static_assert(offsetof(CArchiver, loaded) == 4 && offsetof(CArchiver, getVersion) == 8 &&
              offsetof(CArchiver, openArchive) == 12 && offsetof(CArchiver, findFirst) == 16 &&
              offsetof(CArchiver, findNext) == 20 && offsetof(CArchiver, extractMem) == 24 &&
              offsetof(CArchiver, closeArchive) == 28 && offsetof(CArchiver, getFileCount) == 32 &&
              offsetof(CArchiver, command) == 36 && offsetof(CArchiver, library) == 40);
#else
static_assert(sizeof(CArchiver) == 88);
static_assert(offsetof(CArchiver, loaded) == 8 && offsetof(CArchiver, getVersion) == 16 &&
              offsetof(CArchiver, openArchive) == 24 && offsetof(CArchiver, findFirst) == 32 &&
              offsetof(CArchiver, findNext) == 40 && offsetof(CArchiver, extractMem) == 48 &&
              offsetof(CArchiver, closeArchive) == 56 && offsetof(CArchiver, getFileCount) == 64 &&
              offsetof(CArchiver, command) == 72 && offsetof(CArchiver, library) == 80);
#endif
#pragma GCC diagnostic pop
