#pragma once
// A file written whole or not at all. The bytes go to a temporary file made
// beside the target (the same folder, so that the rename is atomic) under a
// name no one else holds, ".NAME.XXXXXX"; Commit gives it the target's
// name. Dropped without Commit, or when Commit fails, the temporary file is
// removed and the target is as it was. Only a regular file is ever
// replaced; the file that replaces it keeps its permission bits, but it is
// a new file: a hard link to the old one keeps the old bytes.
//
// A program that ends on a signal cannot run the destructors: its handler
// calls RemoveTemporaryFiles, which removes the temporary files still
// open by a path (the first 16 open at a time are known to it), whatever
// moment the signal comes at.
#include <fcntl.h>

#include <cstddef>
#include <cstdio>
#include <string>

class CReplaceFile {
 public:
  // What Commit does with a file that is under the target's name by then.
  enum class Existing { Replace, Keep };
  // For tests: called while a temporary file is made, on the thread that
  // makes it, with every signal held back, once before the file is made
  // (made false) and once after (made true when it was).
  using TemporaryFileStep = void (*)(const char* temporaryPath, bool made);

  CReplaceFile() = default;
  ~CReplaceFile() { Discard(); }
  CReplaceFile(const CReplaceFile&) = delete;
  CReplaceFile& operator=(const CReplaceFile&) = delete;

  // Creates the temporary file for path, with the permissions of a new file
  // (the umask applies). Any path the system takes will do, up to the
  // longest: the file is made below its folder's descriptor. False, with
  // Error() set, when the folder cannot take a new file.
  bool Open(const std::string& path, Existing existing = Existing::Replace);
  // The same for path taken below the folder open on folder, whatever the
  // working directory is (the descriptor stays the caller's and must stay
  // open until Commit or Discard), with the permissions mode asks for
  // (the umask applies).
  bool OpenAt(int folder, const std::string& path, Existing existing, unsigned mode);
  bool IsOpen() const { return stream_ != nullptr; }
  // The temporary file's stream (buffered; a caller may set its buffering
  // before the first write); it stays this object's.
  FILE* Stream() const { return stream_; }
  bool Write(const void* bytes, size_t n);
  // Flushes and closes the stream and renames the file to the target's
  // name. A file that is replaced is replaced only by one that is on the
  // disk (fsync first), and only a regular file is replaced: anything else
  // under the name (a device, a FIFO, a folder, a symbolic link, which is
  // not followed) is left as it is and Commit fails with Error() EEXIST, as
  // it does for any file with Existing::Keep. False, with Error() set, on
  // any failed write; the temporary file is gone then.
  bool Commit();
  // Closes and removes the temporary file (nothing when there is none).
  void Discard();

  const std::string& Path() const { return path_; }
  // The temporary file's path (below the caller's folder for OpenAt).
  const std::string& TemporaryPath() const { return temporary_; }
  // The errno of the failure of Open or Commit, 0 when there was none.
  int Error() const { return error_; }
  // The step the next Open calls (null: none).
  void SetTemporaryFileStep(TemporaryFileStep step) { step_ = step; }

 private:
  bool Create(const std::string& shownFolder, const std::string& target, Existing existing, unsigned mode);
  bool Fail(int why);
  void Release();
  std::string path_;
  std::string target_;       // the target's name below folder_
  std::string temporary_;    // as TemporaryPath shows it
  std::string temporaryAt_;  // the temporary file's name below folder_
  int folder_ = AT_FDCWD;
  bool ownFolder_ = false;  // folder_ was opened by Open and is closed here
  FILE* stream_ = nullptr;
  Existing existing_ = Existing::Replace;
  int error_ = 0;
  int pending_ = -1;  // the entry that names the file for RemoveTemporaryFiles
  TemporaryFileStep step_ = nullptr;
};

// Removes every temporary file of a CReplaceFile opened by a path and not
// yet committed or discarded, for a signal handler (or the one thread that
// acts on signals) that then ends the program: only calls a handler may
// make, the files' objects are not touched, and a call that comes while
// another one runs removes them as well.
void RemoveTemporaryFiles();
