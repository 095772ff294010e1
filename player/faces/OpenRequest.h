#pragma once
// What an open asks the player to play: a song file, a member of an
// archive (extracted into the private folder first), or nothing new (the
// standby song is swapped in as it stands, which also runs the output).
#include <cstdint>
#include <string>

enum class OpenKind : int32_t { NoNewFile, File, ArchiveMember };

// What a load that fails does to the song that plays: it fades out to its
// end (every open but a drop), or keeps playing as it was (a dropped file).
enum PlayerFailedLoad : int32_t { FailedLoadFades = 0, FailedLoadKeeps = 1 };

struct OpenRequest {
  OpenKind kind = OpenKind::NoNewFile;
  std::string path;      // the song file, or the archive that holds the member
  std::string member;    // the member's name inside the archive
  int32_t formatId = 0;  // the format id of the loader tried first (0: none)
  PlayerFailedLoad failed = FailedLoadFades;

  static OpenRequest NoNewFile() { return OpenRequest{}; }
  static OpenRequest File(std::string path, int32_t formatId = 0);
  static OpenRequest Member(std::string archive, std::string member, int32_t formatId = 0);
  // The request a path names where the plug-ins, the playlist and the
  // window hand over text: a member path ("\n" archive "\n" member) names
  // that member, any other path a file. A member path that does not split
  // into an archive and a member names a member that cannot be extracted.
  static OpenRequest Named(const char* path, int32_t formatId = 0);
};
