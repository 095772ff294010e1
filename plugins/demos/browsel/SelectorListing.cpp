// Listing a directory or an archive, the probe's slices, and the texts the
// listing derives (path line, names for drawing).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "ArchiverBinding.h"
#include "FileProbe.h"
#include "FileSelector.h"
#include "HostExports.h"
#include "SelectorClass.h"
#include "SelectorHost.h"

using selector::Host;

namespace {

// Passed as the mode argument of openArchive.
constexpr uint32_t ArchiveOpenMode = 0x800001;
// A binding that never says "no more" is not followed for ever.
constexpr int32_t MaxMembers = 1 << 20;

// Counts any byte below 0x20, tab included.
bool HasControlByte(const char* name) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
    if (*p < 0x20) return true;
  return false;
}

// Any kind other than LHA, RAR or CAB, including none, uses the ZIP binding.
int32_t ArchiverKindOf(uint32_t flags) {
  switch (flags & ItemArchiveMask) {
    case ItemLha:
      return ArchiverLha;
    case ItemRar:
      return ArchiverRar;
    case ItemCab:
      return ArchiverCab;
    default:
      return ArchiverZip;
  }
}

}  // namespace

// Expects the trailing '/' that dir_ keeps, and searches from before it. Example: "/music/mods/"
// finds '/' at 6 and gives "/music/"; "/a/" gives "/".
std::string ParentDirectory(const std::string& dir) {
  if (dir.size() <= 1) return "/";
  const size_t slash = dir.rfind('/', dir.size() - 2);
  return slash == std::string::npos ? "/" : dir.substr(0, slash + 1);
}

// Accepts a name only if it is NUL-terminated within the field and 1 to 255 bytes long. It must
// not start with a slash, a backslash or a drive colon, must hold no control byte or DEL, and must
// have no ".." part.
bool IsSafeMemberName(const char* field, size_t fieldSize) {
  const char* end = static_cast<const char*>(std::memchr(field, 0, fieldSize));
  if (!end) return false;
  const size_t n = size_t(end - field);
  if (n < 1 || n > 255) return false;
  if (field[0] == '/' || field[0] == '\\') return false;
  if (n >= 2 && field[1] == ':') return false;
  size_t partStart = 0;
  // Runs one step past the end with an imagined '/', so the last part is checked too. Example:
  // "a/.." fails on its final part, while "a..b" passes because that part is 4 bytes.
  for (size_t i = 0; i <= n; ++i) {
    const unsigned char c = i < n ? static_cast<unsigned char>(field[i]) : '/';
    if (i < n && (c < 0x20 || c == 0x7F)) return false;
    if (c == '/' || c == '\\') {
      if (i - partStart == 2 && field[partStart] == '.' && field[partStart + 1] == '.') return false;
      partStart = i + 1;
    }
  }
  return true;
}

// A disabled drive shows as its letter, so drive 1 gives "A:\"; inside an archive, the archive
// name shows as one more directory level.
std::string FileSelector::PathLine() const {
  if (mode & ModeNoDrive) {
    char text[8];
    std::snprintf(text, sizeof text, "%c:\\", char('A' + drive - 1));
    return text;
  }
  return DisplayText(InArchive() ? dir_ + archive_ + "/" : dir_);
}

// The raw name stays in name for opening the file; only the shown name and title are display text.
void FileSelector::AddEntry(FileItem item) {
  item.shownName = DisplayText(item.name);
  item.title = item.shownName;
  items_.push_back(std::move(item));
}

void FileSelector::FinishListing() {
  std::sort(items_.begin(), items_.end(), ItemBefore);
  UpdateScrollBar();
}

// Clears the names_ cache and the scan counters, so the probe walks the new items from the start.
void FileSelector::ReadDirectory(const std::string& dir) {
  items_.clear();
  listed_ = true;
  archive_.clear();
  dir_ = dir.empty() ? "/" : dir;
  // Every dir_ ends in '/', which PathLine, ParentDirectory and dir_ + name rely on.
  if (dir_.back() != '/') dir_ += '/';
  names_.Forget();
  scanPosition = scanDone = 0;
  // Opening by descriptor lets fstatat look up names in the same directory that readdir reads. A
  // failed fdopendir closes the descriptor here; otherwise closedir closes it.
  const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
  if (!d && fd >= 0) ::close(fd);
  if (d) {
    const bool root = dir_ == "/";
    while (dirent* e = readdir(d)) {
      const char* name = e->d_name;
      // ".." is kept except at the root, so the listing can move up.
      if (std::strcmp(name, ".") == 0 || (root && std::strcmp(name, "..") == 0)) continue;
      // A line feed would split member paths and playlists.
      if (HasControlByte(name)) continue;
      FileItem item;
      // A regular file of no listed kind needs no stat.
      const bool listable = ClassifyName(name, loaders, item.flags, item.formatId);
      // Entries of unknown type and links get their type from the stat below.
      if (e->d_type == DT_REG && !listable) continue;
      struct stat st;
      // With flags 0 the stat follows links, so a link to a directory lists as a directory; an
      // entry whose stat fails is dropped.
      if (fstatat(fd, name, &st, 0) != 0) continue;
      item.name = name;
      if (S_ISDIR(st.st_mode)) {
        // A directory is of no kind, whatever its name.
        item.flags = 0;
        item.formatId = 0;
        item.attributes = ItemDirectoryAttribute;
      } else if (S_ISREG(st.st_mode)) {
        if (!listable) continue;
        item.size = uint64_t(st.st_size);
      } else {
        continue;
      }
      AddEntry(std::move(item));
    }
    closedir(d);
  }
  FinishListing();
  // Only directory listings start the probe timer.
  selector::StartProbe();
}

// Needs all five binding entry points and a loaded binding; otherwise, or when the open fails, the
// listing is simply empty.
void FileSelector::ListArchive(const std::string& name, uint32_t kindFlags) {
  const uint32_t flags = kindFlags;
  items_.clear();
  listed_ = true;
  archive_ = name;
  archiveKind_ = kindFlags & ItemArchiveMask;
  scanPosition = scanDone = 0;
  CArchiver* binding = Host && Host->GetArchiver ? Host->GetArchiver(ArchiverKindOf(flags)) : nullptr;
  ArchiveHandle handle = 0;
  if (binding && binding->loaded && binding->openArchive && binding->findFirst && binding->findNext &&
      binding->closeArchive) {
    void* window = Host->GetMainWindow ? Host->GetMainWindow() : nullptr;
    handle = binding->openArchive(window, (dir_ + name).c_str(), ArchiveOpenMode);
  }
  if (handle) {
    ArchiverInfo info;
    std::memset(&info, 0, sizeof info);
    // The ".." entry is added only when a first member is found, and it comes already marked as
    // probed.
    if (binding->findFirst(handle, "*.*", &info) == ArchiverFound) {
      FileItem up;
      up.name = "..";
      up.attributes = ItemDirectoryAttribute;
      up.flags = ItemProbed;
      AddEntry(std::move(up));
      int32_t members = 0;
      do {
        // The binding's own checks are not relied on.
        if (IsSafeMemberName(info.fileName, sizeof info.fileName)) {
          FileItem item;
          item.name = info.fileName;
          if (ClassifyName(item.name.c_str(), loaders, item.flags, item.formatId)) {
            item.flags |= ItemProbed;
            item.size = info.originalSize;
            AddEntry(std::move(item));
          }
        }
        // Cleared before each findNext, so a short write leaves no bytes of the previous name
        // behind.
        std::memset(&info, 0, sizeof info);
      } while (++members < MaxMembers && binding->findNext(handle, &info) == ArchiverFound);
    }
    binding->closeArchive(handle);
  }
  // Every added entry is marked probed, so scanDone equals the count.
  scanDone = int32_t(items_.size());
  FinishListing();
}

void FileSelector::Relist() {
  if (InArchive())
    ListArchive(archive_, archiveKind_);
  else
    ReadDirectory(dir_);
}

// True only for a listed directory outside an archive that still has entries not counted as
// probed.
bool FileSelector::NeedsProbe() const { return listed_ && !InArchive() && size_t(scanDone) < items_.size(); }

// Probes entries in a circle from scanPosition, skipping those already probed, until none is left
// or budgetMs has passed since start. It returns true only when time ran out with work still left.
bool FileSelector::ProbeSlice(uint32_t start, uint32_t budgetMs) {
  const int32_t count = int32_t(items_.size());
  CSoundDevice* device = selector::LiveDevice();
  int32_t skipped = 0;
  while (NeedsProbe()) {
    if (scanPosition < 0 || scanPosition >= count) scanPosition = 0;
    FileItem& item = items_[size_t(scanPosition)];
    if (item.flags & ItemProbed) {
      ++scanPosition;
      // Every entry probed by now: the count is made up.
      if (++skipped >= count) scanDone = count;
      continue;
    }
    skipped = 0;
    if (item.IsDirectory())
      item.flags |= ItemProbed;
    else
      ProbeItem(item, dir_, device, names_);
    ++scanPosition;
    ++scanDone;
    // start is the tick's start, so selectors earlier in the same tick share this budget; the
    // unsigned subtraction stays right when GetTickCount wraps.
    if (GetTickCount() - start > budgetMs) return NeedsProbe();
  }
  return false;
}
