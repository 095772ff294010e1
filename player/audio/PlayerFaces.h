#pragma once
// The player as its users meet it, in three faces: control (what they ask
// of it), view (what they read of it) and output (what the frame and the
// voice-renderer replacement do beside its render steps). CPlayer is all
// three; the window, the demo manager, the host services, the built-in
// widgets and the command queue take the faces, so that a tool or a test
// can stand in for the player.
//
// Every entry has one neutral body (PlayerFaces.cpp), the answer of no
// player at all: it does nothing and answers 0 (refused), null, false or
// an empty title. The player overrides every entry; a stand-in only those
// it uses. Everything is called on the window thread.
#include <cstddef>
#include <cstdint>

#include "player/audio/OpenRequest.h"

class CCommandQueue;
class CSong;

enum PlayerStopMode : int32_t { StopClose = 0, StopHalt = 1, StopSong = 9, StopFade = 10 };
enum : int32_t { PlayerFlagLineIn = 0x10 };
enum : int32_t { OptionRandom = 33 };

// How the last open request ended.
enum PlayerOpenOutcome : int32_t {
  OpenNone = 0,      // nothing opened yet, or an open was refused
  OpenLoaded,        // loaded and playing
  OpenLoadFailed,    // no loader took the file: the old song fades out
  OpenOutputFailed,  // the output device cannot be opened: not swapped in
  OpenStartFailed,   // the render thread cannot be started: output paused
};

class IPlayerControl {
 public:
  // Plays what the request names: 1 when carried out (also when the load
  // failed), 0 when refused (an open in progress).
  virtual int32_t Open(const OpenRequest& request);
  // The current song from its start (F5); 0 while an open runs or when
  // the rewind fails.
  virtual int32_t Restart();
  // StopClose, StopHalt, StopSong, StopFade; any other mode resets the
  // channels. 0 when the output is closed (nothing done), else 1.
  virtual int32_t Stop(int32_t mode);
  // Toggles pause; 0 when the output is closed.
  virtual int32_t Pause();
  // Back to the previous song (F7); 1.
  virtual int32_t SwapSongs();
  // The playlist's next entry (PlayListCmdNext); the commands of the
  // playlist: 8 next, 16 clear, 20 add, 32 load, 33 save.
  virtual int32_t PlayNext();
  virtual int32_t PlayListCommand(int32_t command, const char* path, int32_t flag);
  // The playlist's order from option 33 (OptionRandom), before the main
  // loop or a hot key moves it on.
  virtual void TakeRandomOption();
  // name becomes the master effect of the current song and of every song
  // loaded later; the library's load result.
  virtual int32_t SetEffect(const char* name);
  // Options 0 ... 63; other indexes answer 0 and change nothing.
  virtual int32_t GetOption(int32_t index, int32_t* value) const;
  virtual int32_t SetOption(int32_t index, int32_t value);
  // The key L: flips PlayerFlagLineIn; the new flags.
  virtual int32_t ToggleLineIn();
  // The command CmdCapture: runs the output when nothing plays, then opens
  // the capture device; closes it.
  virtual void StartCapture();
  virtual void StopCapture();
  // A track of an audio CD, its end reported to notifyWindow (F10).
  virtual int32_t PlayCd(intptr_t notifyWindow, int32_t track);
  // LoaderMsgRefresh to the current song's streaming loader; its answer.
  virtual int32_t RefreshLoader();
  // The queue of commands plug-ins post, carried out in the frame.
  virtual CCommandQueue* GetCommandQueue();

 protected:
  ~IPlayerControl() = default;
};

class IPlayerView {
 public:
  virtual CSong* GetCurrentSong() const;
  // A copy of the newest render step's 16-bit stereo frames while playing,
  // else null; valid until the next call. GetBlockLength: its frames.
  virtual const int16_t* GetPlayingBlock();
  virtual int32_t GetBlockLength() const;
  // count samples of channel 0 (left) or 1 (right) from the newest frame
  // backwards, step frames apart (16.16). 1, or 0 (nothing written) while
  // the output is closed, for a mono kernel, a negative step or another
  // channel.
  virtual int32_t ReadScope(int16_t* dst, int32_t count, int32_t step, int32_t channel);
  virtual int32_t GetPlayerFlags() const;  // PlayerFlagLineIn: capture on
  // Milliseconds spent in render steps since the last reset.
  virtual int32_t GetRenderTime() const;
  // While the loader is busy the title strip shows the standby song's
  // title (the song being loaded).
  virtual bool LoaderBusy() const;
  virtual void GetStandbyTitle(char* out, size_t size) const;
  virtual PlayerOpenOutcome LastOpenOutcome() const;

 protected:
  ~IPlayerView() = default;
};

class IPlayerOutput {
 public:
  // The frame renders sound itself while playing (not paused) in render
  // mode `timer` 0, for gaps shorter than `mixbufsize` milliseconds.
  virtual bool IsPlaying() const;
  virtual int32_t TimerMode() const;
  virtual int32_t MixBufSize() const;
  // ms milliseconds of sound now, unless another render step runs (the
  // frame is skipped); 1 rendered.
  virtual int32_t FrameRender(int32_t ms);
  // The output lock around the command queue: 1 taken, 0 when a render
  // step holds the song or the lock is held.
  virtual int32_t TryLockOutput();
  virtual int32_t UnlockOutput();
  // Carries out the queued commands; called holding the output lock. The
  // number of effects chosen that could not be loaded.
  virtual int32_t ProcessCommands();
  // The song-busy word, taken by compare-exchange: true when this call took
  // it (no block of the current song renders until ReleaseSongBusy). A
  // stand-in that answers a song answers true (it has no render step), or
  // replacing a voice renderer waits for ever.
  virtual bool TryTakeSongBusy();
  virtual void ReleaseSongBusy();

 protected:
  ~IPlayerOutput() = default;
};

// The faces a user is given; a null face: no player (its entries do
// nothing and answer 0 or null, as the neutral bodies do).
struct PlayerFaces {
  IPlayerControl* control = nullptr;
  IPlayerView* view = nullptr;
  IPlayerOutput* output = nullptr;
};
