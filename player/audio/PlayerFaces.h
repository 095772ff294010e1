#pragma once
// The player as its users meet it, in three faces: control (what they ask
// of it), view (what they read of it) and output (what the frame and the
// voice-renderer replacement do beside its render steps). CPlayer is all
// three; the demo manager, the host services and the built-in widgets take
// the faces, so that a tool or a test can stand in for the player.
// Everything is called on the window thread.
#include <cstddef>
#include <cstdint>

#include "player/audio/OpenRequest.h"

class CCommandQueue;
class CSong;

enum PlayerStopMode : int32_t { StopClose = 0, StopHalt = 1, StopSong = 9, StopFade = 10 };
enum : int32_t { PlayerFlagLineIn = 0x10 };
enum : int32_t { OptionRandom = 33 };

class IPlayerControl {
 public:
  // Plays what the request names: 1 when carried out (also when the load
  // failed), 0 when refused (an open in progress).
  virtual int32_t Open(const OpenRequest& request) = 0;
  // The current song from its start (F5); 0 while an open runs or when
  // the rewind fails.
  virtual int32_t Restart() = 0;
  // StopClose, StopHalt, StopSong, StopFade; any other mode resets the
  // channels. 0 when the output is closed (nothing done), else 1.
  virtual int32_t Stop(int32_t mode) = 0;
  // Toggles pause; 0 when the output is closed.
  virtual int32_t Pause() = 0;
  // Back to the previous song (F7); 1.
  virtual int32_t SwapSongs() = 0;
  // The playlist's next entry (PlayListCmdNext); the commands of the
  // playlist: 8 next, 16 clear, 20 add, 32 load, 33 save.
  virtual int32_t PlayNext() = 0;
  virtual int32_t PlayListCommand(int32_t command, const char* path, int32_t flag) = 0;
  // name becomes the master effect of the current song and of every song
  // loaded later; the library's load result.
  virtual int32_t SetEffect(const char* name) = 0;
  // Options 0 ... 63; other indexes answer 0 and change nothing.
  virtual int32_t GetOption(int32_t index, int32_t* value) const = 0;
  virtual int32_t SetOption(int32_t index, int32_t value) = 0;
  // The key L: flips PlayerFlagLineIn; the new flags.
  virtual int32_t ToggleLineIn() = 0;
  // A track of an audio CD, its end reported to notifyWindow (F10).
  virtual int32_t PlayCd(intptr_t notifyWindow, int32_t track) = 0;
  // LoaderMsgRefresh to the current song's streaming loader; its answer.
  virtual int32_t RefreshLoader() = 0;
  // The queue of commands plug-ins post, carried out in the frame.
  virtual CCommandQueue* GetCommandQueue() = 0;

 protected:
  ~IPlayerControl() = default;
};

class IPlayerView {
 public:
  virtual CSong* GetCurrentSong() const = 0;
  // A copy of the newest render step's 16-bit stereo frames while playing,
  // else null; valid until the next call. GetBlockLength: its frames.
  virtual const int16_t* GetPlayingBlock() = 0;
  virtual int32_t GetBlockLength() const = 0;
  // count samples of channel 0 (left) or 1 (right) from the newest frame
  // backwards, step frames apart (16.16). 1, or 0 (nothing written) while
  // the output is closed, for a mono kernel, a negative step or another
  // channel.
  virtual int32_t ReadScope(int16_t* dst, int32_t count, int32_t step, int32_t channel) = 0;
  virtual int32_t GetPlayerFlags() const = 0;  // PlayerFlagLineIn: capture on
  // Milliseconds spent in render steps since the last reset.
  virtual int32_t GetRenderTime() const = 0;
  // While the loader is busy the title strip shows the standby song's
  // title (the song being loaded).
  virtual bool LoaderBusy() const = 0;
  virtual void GetStandbyTitle(char* out, size_t size) const = 0;

 protected:
  ~IPlayerView() = default;
};

class IPlayerOutput {
 public:
  // The frame renders sound itself while playing (not paused) in render
  // mode `timer` 0, for gaps shorter than `mixbufsize` milliseconds.
  virtual bool IsPlaying() const = 0;
  virtual int32_t TimerMode() const = 0;
  virtual int32_t MixBufSize() const = 0;
  // ms milliseconds of sound now, unless another render step runs (the
  // frame is skipped); 1 rendered.
  virtual int32_t FrameRender(int32_t ms) = 0;
  // The output lock around the command queue: 1 taken, 0 when a render
  // step holds the song or the lock is held.
  virtual int32_t TryLockOutput() = 0;
  virtual int32_t UnlockOutput() = 0;
  // Carries out the queued commands; called holding the output lock. The
  // number of effects chosen that could not be loaded.
  virtual int32_t ProcessCommands() = 0;
  // The song-busy word, taken by compare-exchange: true when this call took
  // it (no block of the current song renders until ReleaseSongBusy).
  virtual bool TryTakeSongBusy() = 0;
  virtual void ReleaseSongBusy() = 0;

 protected:
  ~IPlayerOutput() = default;
};

// The faces a user is given; a null face: no player (its entries do
// nothing and answer 0 or null).
struct PlayerFaces {
  IPlayerControl* control = nullptr;
  IPlayerView* view = nullptr;
  IPlayerOutput* output = nullptr;
};
