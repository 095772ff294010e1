#pragma once
// What the player does with its playlist: the next entry handed to an open
// function, and the playlist commands that plug-ins send through the host
// services. The player wires its open-and-play operation in as open.
#include <cstdint>
#include <functional>
#include <utility>

#include "player/playlist/PlayList.h"

enum PlayListCommand : int32_t {
  PlayListCmdNext = 8,
  PlayListCmdClear = 16,
  PlayListCmdAdd = 20,
  PlayListCmdLoad = 32,
  PlayListCmdSave = 33,
};

// Opens and plays a file by name (the player's open with no format id);
// true when it loaded and plays.
using PlayListOpen = std::function<bool(const char* name)>;
// Milliseconds on a monotonic clock: the program's own, or a test's.
using PlayListClock = std::function<int64_t()>;

class CPlayListCommands {
 public:
  // How long one PlayNext goes on passing over entries that do not load.
  static constexpr int64_t PassOverMs = 25;

  CPlayListCommands(CPlayList& list, PlayListOpen open, PlayListRandom random, PlayListClock clock = nullptr);

  // 1 when the next entry's whole name was handed to open (whether or not
  // it then loads); 0 for an empty list, and 0 without opening anything
  // once every entry has failed to load since the last success: a list
  // whose every entry fails is tried once through, not for ever, and one
  // entry that loads keeps it going in either order. An entry that does
  // not load is passed over at once: the next is opened in the same call,
  // until one loads, every entry has failed, or PassOverMs have gone (the
  // caller's frame comes first, and the next call goes on). A load that
  // succeeds (SongLoaded) or a list cleared or loaded anew starts again;
  // an added entry is tried.
  int32_t PlayNext();
  // 1 added; 0 for a null path, or for one the list refuses (a name over
  // NameField bytes, a list at its bounds; CPlayList::Add says why).
  int32_t Add(const char* path);
  // 1.
  int32_t Clear();
  // A song was loaded and plays (from the list or not).
  void SongLoaded() { list_.ClearFailed(); }
  // Next 8, Clear 16, Add 20 (path: the result of Add), Load 32 (path,
  // flag non-zero appends: 0), Save 33 (path: the result of the save; flag
  // non-zero: the name is the caller's own choice, not written through a
  // symbolic link); any other command 0.
  int32_t Command(int32_t command, const char* path, int32_t flag);

 private:
  CPlayList& list_;
  PlayListOpen open_;
  PlayListRandom random_;
  PlayListClock clock_;
};
