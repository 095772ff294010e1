#pragma once
// The output file of a render, written so that nothing the user has is lost:
// an existing file is kept unless replacing it was asked for, and the data
// goes to a temporary file beside the target that takes the target's name
// only once it is complete. A render that fails, or is interrupted, leaves
// the target as it was and no temporary file behind.
#include <cstdio>
#include <string>

#include "base/ReplaceFile.h"

class COutputFile {
 public:
  COutputFile() = default;
  ~COutputFile() { Discard(); }
  COutputFile(const COutputFile&) = delete;
  COutputFile& operator=(const COutputFile&) = delete;

  // Creates the temporary file for path. False, with error set ("PATH:
  // why"), when path exists and replace is false, or the folder cannot take
  // a new file.
  bool Create(const std::string& path, bool replace, std::string& error);
  // The temporary file's stream; it stays this object's.
  FILE* Stream() const { return file_.Stream(); }
  // Closes the stream and gives the file its name. False, with error set,
  // when closing fails or path appeared meanwhile (and replace was false);
  // the temporary file is removed then.
  bool Commit(std::string& error);
  // Closes and removes the temporary file (nothing when there is none).
  void Discard();

 private:
  CReplaceFile file_;
};

// False, with error set, when something already exists under path (a file
// of any kind, a dangling link included).
bool RefuseExisting(const std::string& path, std::string& error);
