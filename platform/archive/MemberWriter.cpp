#include "platform/archive/MemberWriter.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

std::mutex writeGate;

constexpr int DiskOptions = ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                            ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS | ARCHIVE_EXTRACT_UNLINK;

// Changes into a folder for the lifetime of the object and back again.
class FolderScope {
 public:
  explicit FolderScope(const char* folder) {
    back_ = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    dir_ = ::open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    entered_ = back_ >= 0 && dir_ >= 0 && ::fchdir(dir_) == 0;
    if (!entered_) error_ = std::strerror(errno);
  }
  ~FolderScope() {
    // Nothing useful can be done when the way back is gone.
    if (entered_) (void)!::fchdir(back_);
    if (back_ >= 0) ::close(back_);
    if (dir_ >= 0) ::close(dir_);
  }
  FolderScope(const FolderScope&) = delete;
  FolderScope& operator=(const FolderScope&) = delete;
  bool Entered() const { return entered_; }
  int Dir() const { return dir_; }
  const std::string& Error() const { return error_; }

 private:
  int back_ = -1;
  int dir_ = -1;
  bool entered_ = false;
  std::string error_;
};

std::string DiskError(archive* disk, const char* fallback) {
  const char* why = archive_error_string(disk);
  return why && *why ? why : fallback;
}

}  // namespace

bool WriteMemberFile(const char* folder, const char* relativePath, int64_t size, uint64_t limit,
                     const MemberBlockSource& source, std::string* error) {
  std::string why;
  auto fail = [&](const std::string& reason) {
    if (error) *error = std::string(relativePath ? relativePath : "(no name)") + ": " + reason;
    return false;
  };
  if (!folder || !*folder || !relativePath || !*relativePath) return fail("no name");
  if (size >= 0 && uint64_t(size) > limit) return fail("larger than " + std::to_string(limit) + " bytes");

  std::lock_guard<std::mutex> lock(writeGate);
  FolderScope scope(folder);
  if (!scope.Entered()) return fail(std::string(folder) + ": " + scope.Error());

  archive* disk = archive_write_disk_new();
  archive_entry* entry = archive_entry_new();
  if (!disk || !entry) {
    if (entry) archive_entry_free(entry);
    if (disk) archive_write_free(disk);
    return fail("out of memory");
  }
  archive_write_disk_set_options(disk, DiskOptions);
  archive_entry_copy_pathname(entry, relativePath);
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_perm(entry, 0600);
  if (size >= 0) archive_entry_set_size(entry, size);

  bool created = false;
  bool ok = false;
  int r = archive_write_header(disk, entry);
  if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
    why = DiskError(disk, "cannot create the file");
  } else {
    created = true;
    uint64_t end = 0;
    for (;;) {
      const void* data = nullptr;
      size_t n = 0;
      int64_t offset = 0;
      int got = source(&data, &n, &offset);
      if (got == 0) {
        ok = true;
        break;
      }
      if (got < 0) {
        why = "cannot be read";
        break;
      }
      if (offset < 0 || uint64_t(offset) > limit || n > limit - uint64_t(offset)) {
        why = "larger than " + std::to_string(limit) + " bytes";
        break;
      }
      if (size >= 0 && uint64_t(offset) + n > uint64_t(size)) {
        why = "longer than its stated size";
        break;
      }
      if (n > 0 && archive_write_data_block(disk, data, n, offset) != ARCHIVE_OK) {
        why = DiskError(disk, "cannot be written");
        break;
      }
      end = std::max<uint64_t>(end, uint64_t(offset) + n);
    }
    if (ok && size >= 0 && end != uint64_t(size)) {
      ok = false;
      why = "shorter than its stated size";
    }
    r = archive_write_finish_entry(disk);
    if (ok && r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      ok = false;
      why = DiskError(disk, "cannot be written");
    }
  }
  archive_entry_free(entry);
  if (archive_write_free(disk) != ARCHIVE_OK && ok) {
    ok = false;
    why = "cannot be closed";
  }
  if (!ok && created) ::unlinkat(scope.Dir(), relativePath, 0);
  return ok ? true : fail(why);
}
