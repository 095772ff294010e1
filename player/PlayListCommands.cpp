/*
 * Runs play-list commands against list_, opening the next entry through the open_ callback and
 * forwarding loading and saving to the list.
 */
#include "player/PlayListCommands.h"

#include <string>

int32_t CPlayListCommands::PlayNext() {
  const int32_t i = list_.Next(random_);
  // A negative index from Next means there is nothing to play, and the command returns 0.
  if (i < 0) return 0;
  // A copy: the open may add to the list, which moves the names.
  const std::string name = list_.Name(i);
  if (open_) open_(name.c_str());
  return 1;
}

int32_t CPlayListCommands::Add(const char* path) {
  list_.Add(path);
  return 1;
}

int32_t CPlayListCommands::Clear() {
  list_.Clear();
  return 1;
}

int32_t CPlayListCommands::Command(int32_t command, const char* path, int32_t flag) {
  switch (command) {
    case PlayListCmdNext:
      return PlayNext();
    case PlayListCmdClear:
      return Clear();
    case PlayListCmdAdd:
      return Add(path);
    case PlayListCmdLoad:
      return list_.Load(path, flag);
    case PlayListCmdSave:
      return list_.Save(path);
    // An unknown command number returns 0, as a failure would.
    default:
      return 0;
  }
}
