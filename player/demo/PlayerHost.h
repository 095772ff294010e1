#pragma once
// What the demo manager and the host services need of the player. The
// player program implements it over CPlayer (whose operations carry the
// same names); the tests use a fake that records every call. Everything is
// called on the window thread.
#include <cstddef>
#include <cstdint>

class CSong;
class CCommandQueue;

class IPlayerHost {
 public:
  // --- control ---
  // CPlayer::Open: path null restarts the current song; "\n" archive "\n"
  // member plays an archive member. 1 carried out, 0 refused.
  virtual int32_t Open(const char* path, int32_t formatId) = 0;
  // 0 close the output, 1 halt, 9 stop the song, 10 fade out.
  virtual int32_t Stop(int32_t mode) = 0;
  virtual int32_t Pause() = 0;
  // Back to the previous song (F7).
  virtual int32_t SwapSongs() = 0;
  // The current song from its start (F5): Open with no file.
  virtual int32_t Restart() = 0;

  // --- what plug-ins read ---
  virtual CSong* GetCurrentSong() const = 0;
  // The newest rendered 16-bit stereo frames while playing, else null;
  // valid until the next call.
  virtual const int16_t* GetPlayingBlock() = 0;
  virtual int32_t GetBlockLength() const = 0;
  virtual int32_t GetPlayerFlags() const = 0;  // 0x10: line-in capture on
  virtual int32_t GetRenderTime() const = 0;
  virtual int32_t ReadScope(int16_t* dst, int32_t count, int32_t step, int32_t channel) = 0;
  // Options 0 ... 63; other indexes answer 0 and change nothing.
  virtual int32_t GetOption(int32_t index, int32_t* value) const = 0;
  virtual int32_t SetOption(int32_t index, int32_t value) = 0;
  // 8 next, 16 clear, 20 add, 32 load, 33 save.
  virtual int32_t PlayListCommand(int32_t command, const char* path, int32_t flag) = 0;
  // LoaderMsgRefresh to the current song's streaming loader, if any.
  virtual int32_t RefreshLoader() = 0;
  virtual CCommandQueue* GetCommandQueue() = 0;
  // While the player's loader is busy, the title strip shows the standby
  // song's title.
  virtual bool LoaderBusy() const = 0;
  virtual void GetStandbyTitle(char* out, size_t size) const = 0;

  // --- the frame ---
  // Playing and not paused.
  virtual bool IsPlaying() const = 0;
  // Settings: render mode `timer` (0 renders in the frame) and `mixbufsize`.
  virtual int32_t TimerMode() const = 0;
  virtual int32_t MixBufSize() const = 0;
  // Renders ms milliseconds now (CPlayer::FrameRender); 1 rendered.
  virtual int32_t FrameRender(int32_t ms) = 0;
  // The output lock around the command queue: 1 taken without waiting.
  virtual int32_t TryLockOutput() = 0;
  virtual int32_t UnlockOutput() = 0;
  // Carries out the queued commands; called holding the output lock.
  virtual void ProcessCommands() = 0;

  // --- keys ---
  virtual int32_t ToggleLineIn() = 0;              // key L
  virtual int32_t PlayCdTrack(int32_t track) = 0;  // key F10

  // --- voice renderers ---
  // The song-busy word, taken by compare-exchange: true when this call took
  // it (no block of the current song renders until ReleaseSongBusy).
  virtual bool TryTakeSongBusy() = 0;
  virtual void ReleaseSongBusy() = 0;

 protected:
  ~IPlayerHost() = default;
};
