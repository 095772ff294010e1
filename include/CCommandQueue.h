#pragma once
// The player's command queue as demo plug-ins see it. They read the player,
// the current song and its two sound devices, and post commands that the
// window thread carries out once per frame while it holds the output lock.
// Plug-in libraries call these operations by their position in the table
// of virtual operations, so the order below is a contract: never insert,
// remove or reorder one, and never add a virtual destructor (it would take
// table slots). The player deletes its queue through the final class.
#include <cstddef>
#include <cstdint>

class CPlayer;  // the program's player, a handle here
struct SongRecord;
class ILiveDevice;
class IRecordDevice;

// Command types; any other type is skipped.
enum PlayerCommandType : int32_t {
  CmdCapture = 1,    // param1 non-zero: start capture (running the output); 0: stop it
  CmdOutput = 2,     // param1 non-zero: reopen the output with the standby song; 0: close it
  CmdSetEffect = 3,  // param1: the effect library's file name, a malloc'd text the queue frees
};

struct PlayerCommand {
  int32_t type;
  intptr_t param1;  // may carry a text pointer
  intptr_t param2;  // unused by the three commands (0)
};

// Slot numbers, for callers that go through the table by index.
enum CommandQueueSlot : int32_t {
  SlotQueueGetPlayer = 0,
  SlotQueueGetSong,
  SlotQueueGetLiveDevice,
  SlotQueueGetRecordDevice,
  SlotQueuePost,
  SlotQueuePostSetEffect,
  CommandQueueSlotCount
};

class CCommandQueue {
 public:
  // The player, as a handle the plug-in passes back to the host.
  virtual CPlayer* GetPlayer() = 0;  // 0
  // The player's current song at the time of the call, or null.
  virtual SongRecord* GetSong() = 0;  // 1
  // The current song's live and record devices, or null without a song.
  virtual ILiveDevice* GetLiveDevice() = 0;      // 2
  virtual IRecordDevice* GetRecordDevice() = 0;  // 3
  // 1 when queued; 0 when the queue is full (63 commands pending).
  virtual int32_t Post(int32_t type, intptr_t param1, intptr_t param2) = 0;  // 4
  // Posts CmdSetEffect with a copy of name that the queue owns; the result
  // of Post (a refused copy is freed at once). 0 for a null name.
  virtual int32_t PostSetEffect(const char* name) = 0;  // 5

 protected:
  CCommandQueue() = default;
  ~CCommandQueue() = default;
  CCommandQueue(const CCommandQueue&) = delete;
  CCommandQueue& operator=(const CCommandQueue&) = delete;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(PlayerCommand) == 12);
static_assert(offsetof(PlayerCommand, param1) == 4 && offsetof(PlayerCommand, param2) == 8);
#else
static_assert(sizeof(PlayerCommand) == 24);
static_assert(offsetof(PlayerCommand, param1) == 8 && offsetof(PlayerCommand, param2) == 16);
#endif
