/*
 * Emulates listing entries for a zip binding by running its command entry with "-l --i" and
 * parsing the text output into ArchiverInfo records held in the installed ZipListingState. The
 * four entries read one file-level pointer set by InstallZipListing, so it must run before any
 * entry. OpenArchive fills the records and returns a fixed handle; FindFirst rewinds the cursor
 * and defers to FindNext, which copies records in order. CloseArchive invalidates the handle so
 * later finds report no more.
 */
#include "player/archive/ZipListing.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "player/archive/ArchiveListing.h"
#include "player/archive/ConsoleLine.h"
#include "player/archive/MemberName.h"

namespace {

// Every open returns this same value; only listingHandle, set to -1 by CloseArchive, tells an open
// listing from a closed one.
constexpr ArchiveHandle ListingHandle = 1;
constexpr size_t MaxListedName = 512;

// The listing the entries serve (they take no binding).
ZipListingState* installed = nullptr;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A "%d" field: blanks, a sign, digits; clamped to 32 bits.
bool ScanInt(const char*& p, int32_t& value) {
  while (IsBlank(*p)) ++p;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(p, &end, 10);
  if (end == p) return false;
  p = end;
  // strtoll saturates on overflow and the clamp narrows to 32 bits, so a field of 5000000000
  // becomes 2147483647.
  value = int32_t(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
  return true;
}

// "%s %d %d": a word (cut to 512 bytes) and two numbers.
bool ScanLine(const char* line, std::string& name, int32_t& size, int32_t& compressed) {
  const char* p = line;
  while (IsBlank(*p)) ++p;
  const char* start = p;
  while (*p != 0 && !IsBlank(*p)) ++p;
  if (p == start) return false;
  // A longer word is cut, not refused; IsSafeMemberName later rejects anything past 255 bytes
  // anyway.
  name.assign(start, size_t(p - start) < MaxListedName ? size_t(p - start) : MaxListedName);
  // Text after the second number on the line is ignored.
  return ScanInt(p, size) && ScanInt(p, compressed);
}

}  // namespace

void InstallZipListing(CArchiver* binding, ZipListingState* listing) {
  *listing = ZipListingState{};
  listing->host = binding;
  installed = listing;
  binding->openArchive = UnzipListOpenArchive;
  binding->findFirst = UnzipListFindFirst;
  binding->findNext = UnzipListFindNext;
  binding->closeArchive = UnzipListCloseArchive;
}

void RemoveZipListing(const ZipListingState* listing) {
  if (installed == listing) installed = nullptr;
}

ArchiveHandle UnzipListOpenArchive(void* window, const char* path, uint32_t) {
  ZipListingState* const state = installed;
  // 0 is the failure value: no installed listing, no command entry on the host, or no path.
  if (!state || !state->host->command || !path) return 0;
  const std::string commandLine = std::string("-l --i \"") + path + "\"";
  std::vector<char> output(ZipListingOutputSize, 0);
  if (state->host->command(window, commandLine.c_str(), output.data(), ZipListingOutputSize) != 0) return 0;
  // Forces a terminator so ReadConsoleLine cannot run past the buffer when the command filled all
  // 8000 bytes.
  output.back() = 0;  // whatever the command wrote, the text ends here
  int32_t count = 0;
  char line[ConsoleLineSize];
  std::string name;
  // Stops at 128 stored records; lines skipped as unparsable or unsafe, such as headers and
  // totals, do not count.
  for (const char* p = output.data(); count < ZipListingRecords && (p = ReadConsoleLine(p, line));) {
    int32_t size = 0, compressed = 0;
    if (!ScanLine(line, name, size, compressed) || !IsSafeMemberName(name)) continue;
    FillArchiverInfo(&state->records[count], name, uint32_t(size), uint32_t(compressed));
    ++count;
  }
  state->entryCount = count;
  state->cursor = 0;
  state->listingHandle = int32_t(ListingHandle);
  return ListingHandle;
}

int32_t UnzipListFindFirst(ArchiveHandle handle, const char*, ArchiverInfo* info) {
  ZipListingState* const state = installed;
  if (!state || handle != state->listingHandle || !info) return ArchiverNoMore;
  state->cursor = 0;
  return UnzipListFindNext(handle, info);
}

int32_t UnzipListFindNext(ArchiveHandle handle, ArchiverInfo* info) {
  ZipListingState* const state = installed;
  if (!state || handle != state->listingHandle || !info) return ArchiverNoMore;
  // After a close entryCount is -1, so this check also ends the iteration.
  if (state->cursor >= state->entryCount) return ArchiverNoMore;
  std::memcpy(info, &state->records[state->cursor++], sizeof *info);
  return ArchiverFound;
}

int32_t UnzipListCloseArchive(ArchiveHandle) {
  if (ZipListingState* const state = installed) {
    state->listingHandle = -1;
    state->entryCount = -1;
  }
  return 0;
}
