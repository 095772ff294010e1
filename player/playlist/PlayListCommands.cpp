#include "player/playlist/PlayListCommands.h"

#include <string>

#include "platform/clock/Clock.h"

CPlayListCommands::CPlayListCommands(CPlayList& list, PlayListOpen open, PlayListRandom random,
                                     PlayListClock clock)
    : list_(list), open_(std::move(open)), random_(std::move(random)), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return Clock::NowMs(); };
}

int32_t CPlayListCommands::PlayNext() {
  // Every entry failed since the last success: the next pass would only
  // repeat the failures (a single entry: the same one, at every frame).
  if (list_.AllFailed()) return 0;
  // One entry a frame would take minutes over a list of missing files.
  const int64_t until = clock_() + PassOverMs;
  for (;;) {
    const int32_t i = list_.Next(random_);
    if (i < 0) return 0;
    // A copy: the open may add to the list, which moves the names.
    const std::string name = list_.Name(i);
    if (open_ && open_(name.c_str())) {
      list_.ClearFailed();
      return 1;
    }
    list_.MarkFailed(i);
    if (list_.AllFailed() || clock_() >= until) return 1;
  }
}

int32_t CPlayListCommands::Add(const char* path) { return list_.Add(path) >= 0 ? 1 : 0; }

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
