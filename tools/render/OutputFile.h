#pragma once
// The output file of a render, written so that nothing the user has is lost:
// an existing file is kept unless replacing it was asked for, and the data
// goes to a temporary file beside the target that takes the target's name
// only once it is complete. A render that fails, or is interrupted, leaves
// the target as it was and no temporary file behind. A character device or
// a FIFO under the name is written where it is; anything else is refused
// (base/OutputTarget.h). The name "-" is standard output, written where it
// is, whatever it is.
#include <cstdio>
#include <string>

#include "base/OutputTarget.h"

class COutputFile {
 public:
  COutputFile() = default;
  ~COutputFile() { Discard(); }
  COutputFile(const COutputFile&) = delete;
  COutputFile& operator=(const COutputFile&) = delete;

  // Opens path. False, with error set ("PATH: why"), when a regular file is
  // there and replace is false, when what is there cannot be written, or
  // the folder cannot take a new file.
  bool Create(const std::string& path, bool replace, std::string& error);
  // The stream written; it stays this object's.
  FILE* Stream() const { return file_.Stream(); }
  // Closes the stream and gives a new or replaced file its name. False,
  // with error set, when closing fails or path appeared meanwhile (and
  // replace was false); the temporary file is removed then.
  bool Commit(std::string& error);
  // Closes and removes the temporary file (nothing when there is none).
  void Discard();

 private:
  COutputTarget file_;
};

// OUT's name for standard output, and how messages name an OUT.
extern const char* const StandardOutputName;
std::string ShownOutputName(const std::string& path);

// False, with error set, when what is under path cannot be the output
// without --force (a regular file, through a link too) or at all (a folder,
// a socket, a block device, a dangling link). Nothing there, a character
// device, a FIFO and standard output pass.
bool RefuseExisting(const std::string& path, std::string& error);
