#pragma once
// A player for the demo host's tests: its three faces record every call as
// one line of text ("Open song.mod 0", "Stop 10", ...), answer from fields
// the test sets, and keep a real command queue and a song-busy word taken
// by compare-exchange, as the player does.
#include <atomic>
#include <string>
#include <vector>

#include "player/commandqueue/PlayerCommandQueue.h"
#include "player/faces/PlayerFaces.h"

namespace tolvtest {

class FakePlayer : public CNeutralPlayerControl, public CNeutralPlayerView, public CNeutralPlayerOutput {
 public:
  FakePlayer();
  PlayerFaces Faces() { return {this, this, this}; }

  // Control. An open is recorded with the path it names ("\n" archive
  // "\n" member for a member, "(none)" for no new file).
  int32_t Open(const OpenRequest& request) override;
  int32_t Restart() override;
  int32_t Stop(int32_t mode) override;
  int32_t Pause() override;
  int32_t SwapSongs() override;
  int32_t PlayNext() override;
  int32_t PlayListCommand(int32_t command, const char* path, int32_t flag) override;
  int32_t SetEffect(const char* name) override;
  int32_t GetOption(int32_t index, int32_t* value) const override;
  int32_t SetOption(int32_t index, int32_t value) override;
  int32_t ToggleLineIn() override;
  int32_t PlayCd(intptr_t notifyWindow, int32_t track) override;
  int32_t RefreshLoader() override;
  CCommandQueue* GetCommandQueue() override { return &queue; }

  // View.
  CSong* GetCurrentSong() const override;
  const int16_t* GetPlayingBlock() override;
  int32_t GetBlockLength() const override;
  int32_t ReadScope(int16_t* dst, int32_t count, int32_t step, int32_t channel) override;
  int32_t GetPlayerFlags() const override;
  int32_t GetRenderTime() const override;
  bool LoaderBusy() const override { return loaderBusy; }
  void GetStandbyTitle(char* out, size_t size) const override;
  PlayerOpenOutcome LastOpenOutcome() const override { return openOutcome; }

  // Output.
  bool IsPlaying() const override { return playing; }
  int32_t TimerMode() const override { return timerMode; }
  int32_t MixBufSize() const override { return mixBufSize; }
  int32_t FrameRender(int32_t ms) override;
  int32_t TryLockOutput() override;
  int32_t UnlockOutput() override;
  int32_t ProcessCommands() override;
  bool TryTakeSongBusy() override;
  void ReleaseSongBusy() override;

  // Every call in order (the frame's render and lock calls included).
  std::vector<std::string> calls;
  // The calls whose text begins with prefix.
  int Count(const std::string& prefix) const;
  void Clear() { calls.clear(); }

  // Answers.
  CSong* song = nullptr;
  std::vector<int16_t> playingBlock;  // GetPlayingBlock: null while empty
  // ReadScope: when scope[channel] is not empty, entry i of the read-back is
  // scope[channel][(i * step >> 16) % size] (newest first, step 16.16);
  // else entry i is i. scopeAnswer is the answer (0: nothing written).
  std::vector<int16_t> scope[2];
  int32_t scopeAnswer = 1;
  // GetOption answers 0 (the value untouched) while set.
  bool optionsFail = false;
  int32_t flags = 0;
  int32_t renderTime = 0;
  int32_t options[64] = {};
  bool playing = false;
  int32_t timerMode = 2;
  int32_t mixBufSize = 250;
  bool loaderBusy = false;
  std::string standbyTitle;
  PlayerOpenOutcome openOutcome = OpenLoaded;  // every open loads
  bool lockFree = true;                        // TryLockOutput takes the lock when free
  std::vector<int32_t> frameRenders;

  // State the tests read.
  PlayerFailedLoad lastOpenFailed = FailedLoadFades;  // the last open's rule
  bool lockHeld = false;
  // ProcessCommands runs only with the lock held; counts the other kind.
  int processedUnlocked = 0;
  CPlayerCommandQueue queue;
  std::atomic<int32_t> songBusy{0};
};

}  // namespace tolvtest
