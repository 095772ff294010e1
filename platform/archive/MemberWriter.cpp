#include "platform/archive/MemberWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "base/ReplaceFile.h"

namespace {

// An open folder, closed when it goes.
class Folder {
 public:
  explicit Folder(int fd) : fd_(fd) {}
  Folder(Folder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Folder& operator=(Folder&&) = delete;
  ~Folder() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Fd() const { return fd_; }

 private:
  int fd_;
};

// The path's names, "" and "." left out; false for an absolute path or one
// with a ".." in it.
bool SplitPath(const char* path, std::vector<std::string>& names) {
  if (*path == '/') return false;
  for (const char* p = path; *p != 0;) {
    const char* end = std::strchr(p, '/');
    if (end == nullptr) end = p + std::strlen(p);
    const std::string name(p, end);
    if (name == "..") return false;
    if (!name.empty() && name != ".") names.push_back(name);
    p = *end != 0 ? end + 1 : end;
  }
  return !names.empty();
}

// Never through a link: O_NOFOLLOW fails on one (ELOOP).
int OpenFolderBelow(int at, const char* name) {
  return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The folder name below at, made when missing; a link or a file in its way
// is removed first, anything else there refuses (-1, errno set). *made
// tells whether this call made it.
int EnterFolder(int at, const char* name, bool* made) {
  *made = false;
  int fd = OpenFolderBelow(at, name);
  if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR && errno != ELOOP)) return fd;
  if (errno != ENOENT) {
    struct stat st;
    if (::fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (!S_ISLNK(st.st_mode) && !S_ISREG(st.st_mode)) {
      errno = ENOTDIR;
      return -1;
    }
    if (::unlinkat(at, name, 0) != 0) return -1;
  }
  if (::mkdirat(at, name, 0700) == 0)
    *made = true;
  else if (errno != EEXIST)  // made meanwhile by another write
    return -1;
  return OpenFolderBelow(at, name);
}

}  // namespace

bool WriteMemberFile(const char* folder, const char* relativePath, int64_t size, uint64_t limit,
                     const MemberBlockSource& source, std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error) *error = std::string(relativePath ? relativePath : "(no name)") + ": " + reason;
    return false;
  };
  if (!folder || !*folder || !relativePath || !*relativePath) return fail("no name");
  if (size >= 0 && uint64_t(size) > limit) return fail("larger than " + std::to_string(limit) + " bytes");
  std::vector<std::string> names;
  if (!SplitPath(relativePath, names)) return fail("not a name below the folder");

  // levels[k] is the folder of names[k]; those from firstMade on are made
  // here and go again when the write fails.
  std::vector<Folder> levels;
  levels.emplace_back(::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (levels.back().Fd() < 0) {
    const int e = errno;
    return fail(std::string(folder) + ": " + std::strerror(e));
  }
  size_t firstMade = names.size();
  auto removeMade = [&] {
    for (size_t k = levels.size() - 1; k >= firstMade && k > 0; --k)
      ::unlinkat(levels[k - 1].Fd(), names[k - 1].c_str(), AT_REMOVEDIR);
  };
  for (size_t k = 0; k + 1 < names.size(); ++k) {
    bool made = false;
    const int fd = EnterFolder(levels.back().Fd(), names[k].c_str(), &made);
    if (fd < 0) {
      const int e = errno;
      const std::string why = names[k] + ": " + std::strerror(e);
      removeMade();
      return fail(why);
    }
    if (made && firstMade == names.size()) firstMade = levels.size();
    levels.emplace_back(fd);
  }

  const int at = levels.back().Fd();
  const char* name = names.back().c_str();
  struct stat st;
  std::string why;
  CReplaceFile file;
  if (::fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
    why = "is not a regular file";
  } else if (!file.OpenAt(at, name, CReplaceFile::Existing::Replace, 0600)) {
    why = std::string("cannot be created: ") + std::strerror(file.Error());
  } else {
    uint64_t end = 0, position = 0;
    for (;;) {
      const void* data = nullptr;
      size_t n = 0;
      int64_t offset = 0;
      const int got = source(&data, &n, &offset);
      if (got == 0) break;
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
      if (n == 0) continue;
      // Blocks may leave holes (read as zeros) or come back to an offset.
      if (uint64_t(offset) != position && ::fseeko(file.Stream(), off_t(offset), SEEK_SET) != 0) {
        const int e = errno;
        why = std::string("cannot be written: ") + std::strerror(e);
        break;
      }
      if (!file.Write(data, n)) {
        why = std::string("cannot be written: ") + std::strerror(file.Error() ? file.Error() : EIO);
        break;
      }
      position = uint64_t(offset) + n;
      end = std::max(end, position);
    }
    if (why.empty() && size >= 0 && end != uint64_t(size)) why = "shorter than its stated size";
    if (why.empty() && !file.Commit()) {
      why = file.Error() == EEXIST ? "is not a regular file"
                                   : std::string("cannot be written: ") + std::strerror(file.Error());
    }
  }
  if (why.empty()) return true;
  file.Discard();
  removeMade();
  return fail(why);
}
