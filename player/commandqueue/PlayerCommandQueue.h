#pragma once
// The player's command queue: a ring of 64 commands that demo plug-ins fill
// and the window thread drains once per frame, under the output lock, by
// carrying each command out on the player's control face.
#include <atomic>
#include <cstdint>

#include "CCommandQueue.h"
#include "player/faces/PlayerFaces.h"

class CPlayerCommandQueue final : public CCommandQueue {
 public:
  static constexpr int32_t Capacity = 64;

  CPlayerCommandQueue() = default;
  // Frees the texts of the commands still pending.
  ~CPlayerCommandQueue();

  // The player the commands are carried out on: its control face runs
  // them and its view answers the current song and the handle GetPlayer
  // gives. Until then no player's: the commands do nothing, and an effect
  // chosen counts as one that did not load.
  void Init(const PlayerFaces& player) { player_ = player; }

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
  PlayerFaces player_;
  // One thread posts and one drains; the indexes hand entries over.
  std::atomic<int32_t> write_{0};
  std::atomic<int32_t> read_{0};
  PlayerCommand ring_[Capacity] = {};
};
