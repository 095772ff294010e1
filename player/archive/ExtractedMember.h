#pragma once
// What becomes of an archive member extracted for a load. A converting
// loader has read all of it when the load returns, so it is deleted then.
// A streaming loader may still read it while its song plays (the MDX, ZMS
// and ZMD loaders hand the path to a driver program that is only starting
// to read it): that one file stays in the private folder until the next
// open begins, or the program exits (the folder goes with its contents).
//
// The player's open: Release() first, before extracting; after the load,
// Settle(extracted path, the load succeeded and the registry's active
// streaming loader serves the loaded song).
#include <mutex>
#include <string>

class CExtractedMember {
 public:
  // Deletes the file kept for the song before, if any.
  void Release();
  // After the load of the member extracted to path: kept until the next
  // Release when keep is set, else deleted now. A file kept before under
  // another name is deleted.
  void Settle(const char* path, bool keep);
  // The file kept now; "" when none.
  std::string Kept() const;

 private:
  mutable std::mutex gate_;
  std::string kept_;
};
