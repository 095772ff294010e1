#pragma once
// The player as its users meet it, in three faces: control (what they ask
// of it), view (what they read of it) and output (what the frame and the
// voice-renderer replacement do beside its render steps). CPlayer is all
// three; the window, the demo manager, the host services, the built-in
// widgets and the command queue take the faces, so that a tool or a test
// can stand in for the player.
//
// Every entry has one neutral body (the CNeutralPlayer classes below), the
// answer of no player at all: it does nothing and answers 0 (refused),
// null, false or an empty title. A user holds those until it is given a
// player, so no face is ever null. Everything is called on the window
// thread.
#include <cstddef>
#include <cstdint>

#include "player/faces/OpenRequest.h"

class CCommandQueue;
class CPlayer;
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
  // The playlist's order from option 33 (OptionRandom), before the main
  // loop or a hot key moves it on.
  virtual void TakeRandomOption() = 0;
  // name becomes the master effect of the current song and of every song
  // loaded later; the library's load result.
  virtual int32_t SetEffect(const char* name) = 0;
  // Options 0 ... 63; other indexes answer 0 and change nothing.
  virtual int32_t GetOption(int32_t index, int32_t* value) const = 0;
  virtual int32_t SetOption(int32_t index, int32_t value) = 0;
  // The key L: flips PlayerFlagLineIn; the new flags.
  virtual int32_t ToggleLineIn() = 0;
  // The command CmdCapture: runs the output when nothing plays, then opens
  // the capture device; closes it.
  virtual void StartCapture() = 0;
  virtual void StopCapture() = 0;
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
  // The player as the handle plug-ins are given (the command queue's
  // GetPlayer); null for a stand-in, which has none.
  virtual CPlayer* PlayerHandle() = 0;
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
  virtual PlayerOpenOutcome LastOpenOutcome() const = 0;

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
  // it (no block of the current song renders until ReleaseSongBusy). A
  // caller waits until it is taken, so an output with no render step (the
  // neutral one) answers true: the word is never held.
  virtual bool TryTakeSongBusy() = 0;
  virtual void ReleaseSongBusy() = 0;

 protected:
  ~IPlayerOutput() = default;
};

// The neutral bodies (PlayerFaces.cpp), one per entry: the answers of no
// player at all. A stand-in derives from these and overrides only what it
// uses; the player derives from the faces themselves, so the compiler sees
// that it answers every entry.
class CNeutralPlayerControl : public IPlayerControl {
 public:
  int32_t Open(const OpenRequest& request) override;
  int32_t Restart() override;
  int32_t Stop(int32_t mode) override;
  int32_t Pause() override;
  int32_t SwapSongs() override;
  int32_t PlayNext() override;
  int32_t PlayListCommand(int32_t command, const char* path, int32_t flag) override;
  void TakeRandomOption() override;
  int32_t SetEffect(const char* name) override;
  int32_t GetOption(int32_t index, int32_t* value) const override;
  int32_t SetOption(int32_t index, int32_t value) override;
  int32_t ToggleLineIn() override;
  void StartCapture() override;
  void StopCapture() override;
  int32_t PlayCd(intptr_t notifyWindow, int32_t track) override;
  int32_t RefreshLoader() override;
  CCommandQueue* GetCommandQueue() override;

 protected:
  ~CNeutralPlayerControl() = default;
};

class CNeutralPlayerView : public IPlayerView {
 public:
  CPlayer* PlayerHandle() override;
  CSong* GetCurrentSong() const override;
  const int16_t* GetPlayingBlock() override;
  int32_t GetBlockLength() const override;
  int32_t ReadScope(int16_t* dst, int32_t count, int32_t step, int32_t channel) override;
  int32_t GetPlayerFlags() const override;
  int32_t GetRenderTime() const override;
  bool LoaderBusy() const override;
  void GetStandbyTitle(char* out, size_t size) const override;
  PlayerOpenOutcome LastOpenOutcome() const override;

 protected:
  ~CNeutralPlayerView() = default;
};

class CNeutralPlayerOutput : public IPlayerOutput {
 public:
  bool IsPlaying() const override;
  int32_t TimerMode() const override;
  int32_t MixBufSize() const override;
  int32_t FrameRender(int32_t ms) override;
  int32_t TryLockOutput() override;
  int32_t UnlockOutput() override;
  int32_t ProcessCommands() override;
  bool TryTakeSongBusy() override;
  void ReleaseSongBusy() override;

 protected:
  ~CNeutralPlayerOutput() = default;
};

// The neutral faces of no player, one object shared by the whole program.
// It keeps nothing, so it serves every user at once.
IPlayerControl& NoPlayerControl();
IPlayerView& NoPlayerView();
IPlayerOutput& NoPlayerOutput();

// The faces a user is given. None is ever null: what no player stands
// behind is the neutral face, so {} is no player and {.view = &v} a view
// with no control or output behind it.
struct PlayerFaces {
  IPlayerControl* control = &NoPlayerControl();
  IPlayerView* view = &NoPlayerView();
  IPlayerOutput* output = &NoPlayerOutput();
};

// Plays a file the user chose (dropped on the window, picked in the file
// selector): one that does not load leaves the song that plays playing.
// True when it loaded and plays (the view says so); false when it did not,
// or when the open was refused.
bool OpenChosenFile(const PlayerFaces& player, const char* path, int32_t formatId = 0);
