#include "player/playlist/PlayListCommands.h"

#include <string>

int32_t CPlayListCommands::PlayNext() {
  // Every entry failed since the last success: the next pass would only
  // repeat the failures (a single entry: the same one, at every frame).
  if (list_.AllFailed()) return 0;
  const int32_t i = list_.Next(random_);
  if (i < 0) return 0;
  // A copy: the open may add to the list, which moves the names.
  const std::string name = list_.Name(i);
  if (open_ && open_(name.c_str()))
    list_.ClearFailed();
  else
    list_.MarkFailed(i);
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
      list_.ClearFailed();
      return list_.Load(path, flag);
    case PlayListCmdSave:
      return list_.Save(path, flag != 0 ? CPlayList::Link::Refuse : CPlayList::Link::Follow);
    default:
      return 0;
  }
}
