/*
 * Classify looks at what is under a name, and Judge turns that into a Failure; Check runs the two
 * without opening anything. Open runs them too, then takes one of three paths: OpenInPlace for a
 * device or FIFO, a CReplaceFile kept from taking an existing name for a new file, or a replacing
 * CReplaceFile on the resolved path for a regular file. Writes go to Stream(). Commit flushes and
 * closes the in-place stream or commits the replacement file, and Discard drops either one. Each
 * failure goes through Fail, which discards and keeps a Failure and an errno; Describe turns these
 * into "PATH: why".
 */
#include "base/OutputTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

bool IsStream(mode_t mode) { return S_ISCHR(mode) || S_ISFIFO(mode); }

enum class Found { Nothing, Regular, Stream, Other, Unknown };

Found Classify(const std::string& path, int& error) {
  struct stat named, st;
  // lstat comes first so that a dangling link, which lstat finds and stat does not, is told apart
  // from a missing name.
  if (::lstat(path.c_str(), &named) != 0) {
    error = errno;
    // Any other lstat error, such as EACCES, becomes Unknown, and Judge reports it as System with
    // that errno.
    return errno == ENOENT ? Found::Nothing : Found::Unknown;
  }
  if (::stat(path.c_str(), &st) != 0) return Found::Other;  // a dangling link
  // Uses stat, which follows a link, so a link to /dev/null is written in place.
  if (IsStream(st.st_mode)) return Found::Stream;
  return S_ISREG(st.st_mode) ? Found::Regular : Found::Other;
}

// What Open does with what it found: None when it goes on.
COutputTarget::Failure Judge(Found found, COutputTarget::Regular regular) {
  switch (found) {
    case Found::Nothing:
    case Found::Stream:
      return COutputTarget::Failure::None;
    case Found::Regular:
      return regular == COutputTarget::Regular::Replace ? COutputTarget::Failure::None
                                                        : COutputTarget::Failure::Exists;
    case Found::Other:
      return COutputTarget::Failure::NotAFile;
    case Found::Unknown:
      break;
  }
  return COutputTarget::Failure::System;
}

// Example: "out/" is refused before any lookup.
bool IsName(const std::string& path) { return !path.empty() && path.back() != '/'; }

}  // namespace

COutputTarget::Failure COutputTarget::Check(const std::string& path, Regular regular, int* error) {
  if (!IsName(path)) return Failure::NotAName;
  int why = 0;
  const Failure failure = Judge(Classify(path, why), regular);
  // *error stays 0 unless lstat failed.
  if (error) *error = why;
  return failure;
}

bool COutputTarget::Fail(Failure failure, int error) {
  Discard();
  failure_ = failure;
  errno_ = error;
  return false;
}

void COutputTarget::Start(const std::string& path) {
  Discard();
  failure_ = Failure::None;
  errno_ = 0;
  // Reset so that Commit's choice between NotAFile and Exists reflects only this Open.
  replacing_ = false;
  path_ = path;
}

bool COutputTarget::Adopt(int fd) {
  stream_ = ::fdopen(fd, "wb");
  if (stream_) return true;
  // errno is saved before close can change it.
  const int why = errno;
  ::close(fd);
  return Fail(Failure::System, why);
}

bool COutputTarget::Open(const std::string& path, Regular regular) {
  Start(path);
  if (!IsName(path)) return Fail(Failure::NotAName);
  int why = 0;
  const Found found = Classify(path, why);
  const Failure refused = Judge(found, regular);
  if (refused != Failure::None) return Fail(refused, why);
  if (found == Found::Stream) return OpenInPlace();
  if (found == Found::Nothing) {
    // A new file, which takes the name only while it is free.
    if (!file_.Open(path, CReplaceFile::Existing::Keep)) return Fail(Failure::System, file_.Error());
    return true;
  }
  // A regular file; through a link, the file it names is replaced and the
  // link stays.
  char resolved[PATH_MAX];
  // If realpath fails, the name itself is used.
  const std::string target = ::realpath(path.c_str(), resolved) ? resolved : path;
  if (!file_.Open(target, CReplaceFile::Existing::Replace)) return Fail(Failure::System, file_.Error());
  replacing_ = true;
  return true;
}

bool COutputTarget::OpenDescriptor(int fd, const std::string& name) {
  Start(name);
  // A duplicate, so closing the stream closes only the copy, and the caller's descriptor stays
  // open.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return Fail(Failure::System, errno);
  return Adopt(copy);
}

bool COutputTarget::OpenInPlace() {
  // Opened as it is: no file is made, none truncated. What was opened is
  // checked again, in case the name changed hands in between.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Fail(Failure::System, errno);
  struct stat opened;
  if (::fstat(fd, &opened) != 0 || !IsStream(opened.st_mode)) {
    ::close(fd);
    return Fail(Failure::NotAFile);
  }
  return Adopt(fd);
}

bool COutputTarget::Commit() {
  if (stream_) {
    FILE* stream = stream_;
    stream_ = nullptr;
    // Cleared so a stale errno is not reported; if nothing sets it, EIO is used.
    errno = 0;
    bool written = !std::ferror(stream) && std::fflush(stream) == 0;
    int why = errno;
    // A close error counts only when the flush succeeded, so the first cause is the one kept.
    if (std::fclose(stream) != 0 && written) {
      written = false;
      why = errno;
    }
    return written || Fail(Failure::System, why ? why : EIO);
  }
  if (!file_.IsOpen()) return Fail(Failure::System, EBADF);
  if (file_.Commit()) return true;
  // A name the commit does not take: a file that appeared under a free
  // name meanwhile, or what is no regular file by now.
  const int why = file_.Error();
  if (why != EEXIST) return Fail(Failure::System, why);
  // EEXIST means a new file found its name taken, or a replaced target is no longer a regular
  // file.
  return Fail(replacing_ ? Failure::NotAFile : Failure::Exists);
}

void COutputTarget::Discard() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  file_.Discard();
}

std::string COutputTarget::Describe(const std::string& path, Failure failure, int error) {
  switch (failure) {
    case Failure::None:
      return path;
    case Failure::Exists:
      return path + ": exists";
    case Failure::NotAFile: {
      struct stat st;
      // The path is looked at again when the message is built, to say which kind of non-file it
      // is.
      if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return path + ": is a directory";
      if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0)
        return path + ": exists (a symbolic link to nothing)";
      return path + ": exists and is not a regular file, a character device or a FIFO";
    }
    case Failure::NotAName:
      return path + ": not a file name";
    case Failure::System:
      break;
  }
  // A System failure with errno 0 is shown as EIO's text.
  return path + ": " + std::strerror(error ? error : EIO);
}
