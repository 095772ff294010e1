#pragma once
// A file the user named as output (tolv-render's OUT, the headless
// backend's TOLV_AUDIO_OUT). What is under the name when it is opened
// decides how it is written, a symbolic link being followed:
// - nothing: a new file, written beside the name and given it only when
//   complete (CReplaceFile), never over a file that appeared meanwhile;
// - a regular file: replaced whole in the same way, only when the caller
//   allows it;
// - a character device or a FIFO (/dev/null, a terminal, a pipe): opened
//   and written where it is; nothing is replaced or removed;
// - anything else (a folder, a socket, a block device, a dangling link):
//   refused.
#include <cstddef>
#include <cstdio>
#include <string>

#include "base/ReplaceFile.h"

class COutputTarget {
 public:
  // What Open does with a regular file under the name.
  enum class Regular { Replace, Refuse };
  // Why Open or Commit failed.
  enum class Failure {
    None,
    Exists,    // a regular file, not to be replaced (or one appeared before Commit)
    NotAFile,  // neither a regular file, a character device nor a FIFO
    NotAName,  // empty, or ends in '/'
    System,    // the system refused (Errno())
  };

  COutputTarget() = default;
  ~COutputTarget() { Discard(); }
  COutputTarget(const COutputTarget&) = delete;
  COutputTarget& operator=(const COutputTarget&) = delete;

  // What Open would make of path now, without opening anything: None when
  // it can be written (*error: the errno of a System failure).
  static Failure Check(const std::string& path, Regular regular, int* error = nullptr);
  // False, with Why() set, when path cannot be written as above. Opening a
  // FIFO waits for its reader.
  bool Open(const std::string& path, Regular regular);
  // The file open on descriptor fd (standard output), whatever it is,
  // written where it is and named name in messages; the descriptor stays
  // the caller's.
  bool OpenDescriptor(int fd, const std::string& name);
  bool IsOpen() const { return stream_ != nullptr || file_.IsOpen(); }
  // The stream written (the temporary file's, or the device's); it stays
  // this object's.
  FILE* Stream() const { return stream_ ? stream_ : file_.Stream(); }
  // True for a device, a FIFO or a descriptor written where it is.
  bool InPlace() const { return stream_ != nullptr; }
  // Flushes and closes; a new or replaced file takes its name now. False,
  // with Why() set, on a failed write or when the name may not be taken.
  bool Commit();
  // Closes; a temporary file is removed (what went to a device stays).
  void Discard();

  const std::string& Path() const { return path_; }
  // The temporary file's name; empty in place and when none is open.
  const std::string& TemporaryPath() const { return file_.TemporaryPath(); }
  Failure Why() const { return failure_; }
  int Errno() const { return errno_; }
  // "PATH: why" for the last failure.
  std::string Message() const { return Describe(path_, failure_, errno_); }
  static std::string Describe(const std::string& path, Failure failure, int error);

 private:
  // Closes what was open and clears the last failure, for path.
  void Start(const std::string& path);
  bool Fail(Failure failure, int error = 0);
  bool OpenInPlace();
  // Writes to fd where it is; the descriptor is this object's (closed on a
  // failure too).
  bool Adopt(int fd);
  std::string path_;
  CReplaceFile file_;
  FILE* stream_ = nullptr;
  bool replacing_ = false;  // a regular file is replaced
  Failure failure_ = Failure::None;
  int errno_ = 0;
};
