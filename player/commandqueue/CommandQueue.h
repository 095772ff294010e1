#pragma once
// The player's command queue: a ring of 64 commands that demo plug-ins fill
// and the window thread drains once per frame, under the output lock, by
// carrying each command out on a command target (the player).
#include <atomic>
#include <cstdint>

#include "CCommandQueue.h"

class CSong;

// What the queue needs of the player.
class ICommandTarget {
 public:
  virtual CPlayer* GetPlayer() = 0;
  // The current song, or null.
  virtual CSong* GetCurrentSong() = 0;
  // Runs the output when nothing plays and opens the capture device.
  virtual void StartCapture() = 0;
  virtual void StopCapture() = 0;
  // Reopens the output and swaps the standby song in without loading.
  virtual void OpenNoNewFile() = 0;
  // Stops and closes the output.
  virtual void CloseOutput() = 0;
  // The effect library of that file name (or at that path) becomes the
  // master effect of the current song and of every song loaded later;
  // false when it could not be loaded.
  virtual bool SetEffect(const char* name) = 0;

 protected:
  ~ICommandTarget() = default;
};

class CPlayerCommandQueue final : public CCommandQueue {
 public:
  static constexpr int32_t Capacity = 64;

  CPlayerCommandQueue() = default;
  // Frees the texts of the commands still pending.
  ~CPlayerCommandQueue();

  void Init(ICommandTarget* target) { target_ = target; }

  CPlayer* GetPlayer() override;
  SongRecord* GetSong() override;
  ILiveDevice* GetLiveDevice() override;
  IRecordDevice* GetRecordDevice() override;
  int32_t Post(int32_t type, intptr_t param1, intptr_t param2) override;
  int32_t PostSetEffect(const char* name) override;

  // Carries out every pending command in order; commands posted meanwhile
  // are carried out too. Called on the window thread with the output lock
  // held. The number of effects chosen that could not be loaded (nothing
  // goes back to the poster; the window says so).
  int32_t Process();
  int32_t Pending() const;

 private:
  ICommandTarget* target_ = nullptr;
  // One thread posts and one drains; the indexes hand entries over.
  std::atomic<int32_t> write_{0};
  std::atomic<int32_t> read_{0};
  PlayerCommand ring_[Capacity] = {};
};
