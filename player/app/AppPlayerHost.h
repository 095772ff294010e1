/*
 * Passes each IPlayerHost call through to the CPlayer it wraps, one call each, with no state of
 * its own beyond the two references. The only added step is in PlayCdTrack, which supplies the
 * window system's handle as the notify target that CPlayer::PlayCd takes. Both player and system
 * must outlive the host. The results and their meanings are exactly those of CPlayer, so a change
 * in CPlayer's return conventions reaches the demo host unchanged.
 */
#pragma once
// The demo manager's player: CPlayer's own operations under the names the
// demo host asks for.
#include "platform/window/WindowSystem.h"
#include "player/audio/Player.h"
#include "player/demo/PlayerHost.h"

class CAppPlayerHost final : public IPlayerHost {
 public:
  // system: its window is the notify window of CD audio.
  CAppPlayerHost(CPlayer& player, IWindowSystem& system) : player_(player), system_(system) {}
  virtual ~CAppPlayerHost() = default;

  int32_t Open(const char* path, int32_t formatId) override { return player_.Open(path, formatId); }
  int32_t Stop(int32_t mode) override { return player_.Stop(mode); }
  int32_t Pause() override { return player_.Pause(); }
  int32_t SwapSongs() override { return player_.SwapSongs(); }
  int32_t Restart() override { return player_.Restart(); }

  CSong* GetCurrentSong() const override { return player_.GetCurrentSong(); }
  const int16_t* GetPlayingBlock() override { return player_.GetPlayingBlock(); }
  int32_t GetBlockLength() const override { return player_.GetBlockLength(); }
  int32_t GetPlayerFlags() const override { return player_.GetPlayerFlags(); }
  int32_t GetRenderTime() const override { return player_.GetRenderTime(); }
  int32_t ReadScope(int16_t* dst, int32_t count, int32_t step, int32_t channel) override {
    return player_.ReadScope(dst, count, step, channel);
  }
  int32_t GetOption(int32_t index, int32_t* value) const override { return player_.GetOption(index, value); }
  int32_t SetOption(int32_t index, int32_t value) override { return player_.SetOption(index, value); }
  int32_t PlayListCommand(int32_t command, const char* path, int32_t flag) override {
    return player_.PlayListCommand(command, path, flag);
  }
  int32_t RefreshLoader() override { return player_.RefreshLoader(); }
  // This returns a pointer into the player itself, valid only as long as the player is.
  CCommandQueue* GetCommandQueue() override { return &player_.CommandQueue(); }
  bool LoaderBusy() const override { return player_.LoaderBusy(); }
  void GetStandbyTitle(char* out, size_t size) const override { player_.GetStandbyTitle(out, size); }

  bool IsPlaying() const override { return player_.IsPlaying(); }
  int32_t TimerMode() const override { return player_.TimerMode(); }
  int32_t MixBufSize() const override { return player_.MixBufSize(); }
  int32_t FrameRender(int32_t ms) override { return player_.FrameRender(ms); }
  int32_t TryLockOutput() override { return player_.TryLockOutput(); }
  int32_t UnlockOutput() override { return player_.UnlockOutput(); }
  void ProcessCommands() override { player_.ProcessCommands(); }

  int32_t ToggleLineIn() override { return player_.ToggleLineIn(); }
  // The handle is passed as an integer; before CreateMainWindow it is whatever Handle returns with
  // no window.
  int32_t PlayCdTrack(int32_t track) override { return player_.PlayCd(intptr_t(system_.Handle()), track); }

  // The two calls must be paired: a successful TryTakeSongBusy is released by ReleaseSongBusy on
  // the same player.
  bool TryTakeSongBusy() override { return player_.TryTakeSongBusy(); }
  void ReleaseSongBusy() override { player_.ReleaseSongBusy(); }

 private:
  CPlayer& player_;
  IWindowSystem& system_;
};
