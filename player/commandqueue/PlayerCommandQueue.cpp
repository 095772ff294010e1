/*
 * Implements the one-poster, one-drainer command ring: Post writes an entry and then publishes
 * write_ with release, and Process reads up to write_ with acquire, advancing read_ before each
 * command runs. Effect names travel in param1 as a malloc'd copy the ring owns until Process or
 * the destructor frees it. Queries answer through the player's view; commands run through its
 * control face.
 */
#include "player/commandqueue/PlayerCommandQueue.h"

#include <cstdlib>
#include <cstring>

#include "engine/song/Song.h"

namespace {
// Wraps index 63 back to 0.
int32_t Following(int32_t i) { return i + 1 == CPlayerCommandQueue::Capacity ? 0 : i + 1; }

void FreeText(const PlayerCommand& command) {
  if (command.type == CmdSetEffect) std::free(reinterpret_cast<void*>(command.param1));
}
}  // namespace

CPlayerCommandQueue::~CPlayerCommandQueue() {
  // Only entries between read_ and write_ still own their text; drained ones were freed in
  // Process.
  for (int32_t i = read_.load(); i != write_.load(); i = Following(i)) FreeText(ring_[i]);
}

CPlayer* CPlayerCommandQueue::GetPlayer() { return player_.view->PlayerHandle(); }

SongRecord* CPlayerCommandQueue::GetSong() { return player_.view->GetCurrentSong(); }

ILiveDevice* CPlayerCommandQueue::GetLiveDevice() {
  SongRecord* song = GetSong();
  return song ? song->liveDevice : nullptr;
}

IRecordDevice* CPlayerCommandQueue::GetRecordDevice() {
  SongRecord* song = GetSong();
  return song ? song->recordDevice : nullptr;
}

int32_t CPlayerCommandQueue::Post(int32_t type, intptr_t param1, intptr_t param2) {
  const int32_t w = write_.load(std::memory_order_relaxed);
  const int32_t next = Following(w);
  // A full ring refuses: one more would make it look empty.
  if (next == read_.load(std::memory_order_acquire)) return 0;
  ring_[w] = PlayerCommand{type, param1, param2};
  write_.store(next, std::memory_order_release);
  return 1;
}

int32_t CPlayerCommandQueue::PostSetEffect(const char* name) {
  if (!name) return 0;
  const size_t n = std::strlen(name);
  // The copy ends in two zeros: the name's own terminator and one more at n + 1.
  char* copy = static_cast<char*>(std::malloc(n + 2));
  if (!copy) return 0;
  std::memcpy(copy, name, n + 1);
  copy[n + 1] = 0;
  const int32_t posted = Post(CmdSetEffect, reinterpret_cast<intptr_t>(copy), 0);
  // A refused post leaves the copy unowned, so it is freed here.
  if (!posted) std::free(copy);
  return posted;
}

int32_t CPlayerCommandQueue::Pending() const {
  // write_ behind read_ means the writer wrapped: write 2 and read 60 give -58 + 64 = 6 pending.
  const int32_t n = write_.load() - read_.load();
  return n < 0 ? n + Capacity : n;
}

int32_t CPlayerCommandQueue::Process() {
  int32_t refused = 0;
  for (int32_t r = read_.load(std::memory_order_relaxed); r != write_.load(std::memory_order_acquire);
       r = read_.load(std::memory_order_relaxed)) {
    const PlayerCommand command = ring_[r];
    // The entry is taken before it runs: a command may post another.
    read_.store(Following(r), std::memory_order_release);
    IPlayerControl& player = *player_.control;
    switch (command.type) {
      case CmdCapture:
        command.param1 ? player.StartCapture() : player.StopCapture();
        break;
      case CmdOutput:
        if (command.param1)
          player.Open(OpenRequest::NoNewFile());  // the standby song swapped in
        else
          player.Stop(StopClose);
        break;
      case CmdSetEffect:
        // Choosing no effect is no failure.
        if (const char* name = reinterpret_cast<const char*>(command.param1);
            name && !player.SetEffect(name) && *name)
          ++refused;
        // The text is freed whether or not the effect loaded.
        FreeText(command);
        break;
      default:
        break;
    }
  }
  return refused;
}
