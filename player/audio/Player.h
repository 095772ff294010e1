#pragma once
// The one player object: the current song (rendered) and the standby song
// (the next load fills it; after a swap it holds the previous song), the
// loader registry they share, the wave output ring (COutputRing) that
// renders the current song, capture, the command queue, the playlist and
// 64 options.
//
// Threads. Everything public runs on the window thread unless it says
// otherwise. Each Open starts a loader thread and waits for it; the ring's
// render thread and the output and capture devices call back on threads of
// their own. The shared words are atomics; songBusy (a block of the
// current song is rendered, or the song's effects, fade or channels
// change) is a flag taken by compare-exchange, always after the ring's
// renderCall.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "player/audio/OutputRing.h"
#include "player/audio/ScopeRing.h"
#include "player/audio/SpinFlag.h"
#include "player/commandqueue/CommandQueue.h"
#include "player/playlist/PlayList.h"
#include "player/playlist/PlayListCommands.h"

class CLoaderList;
class CSettings;
class CSong;
class CWaveIn;

enum PlayerStopMode : int32_t { StopClose = 0, StopHalt = 1, StopSong = 9, StopFade = 10 };
enum : int32_t { PlayerFlagLineIn = 0x10 };
enum : int32_t { OptionRandom = 33 };
// What a load that fails does to the song that plays: it fades out to its
// end (every open but a drop), or keeps playing as it was (a dropped file).
enum PlayerFailedLoad : int32_t { FailedLoadFades = 0, FailedLoadKeeps = 1 };
// How the last open request ended.
enum PlayerOpenOutcome : int32_t {
  OpenNone = 0,      // nothing opened yet, or an open was refused
  OpenLoaded,        // loaded and playing
  OpenLoadFailed,    // no loader took the file: the old song fades out
  OpenOutputFailed,  // the output device cannot be opened: not swapped in
  OpenStartFailed,   // the render thread cannot be started: output paused
};

class CPlayer final : private IRingSource {
 public:
  static constexpr int32_t MaxBuffers = COutputRing::MaxBuffers;
  static constexpr int32_t OptionCount = 64;
  // The open request that loads nothing: the standby song is swapped in as
  // it is. A reserved address, never read as text.
  static const char* const NoNewFile;

  CPlayer();
  // Closes the output, then frees the songs, the registry and capture.
  ~CPlayer();
  CPlayer(const CPlayer&) = delete;
  CPlayer& operator=(const CPlayer&) = delete;

  // --- settings (start-up, before the first Open) ---
  // The output settings of the tolv section, the loaders of the extensions
  // section, then Reset with the wavemix setting.
  void ReadSettings(const CSettings& settings);
  int32_t AddExtension(const char* key, const char* module);
  // Resets both songs and the render counters, with mixMode for both.
  int32_t Reset(int32_t mixMode);

  // --- opening songs ---
  // path: null restarts the current song; NoNewFile swaps the standby song
  // in; "\n" archive "\n" member plays an archive member; else a file.
  // 1 when carried out (also when the load failed), 0 when refused (an
  // open in progress) or when a restart failed. The song that plays fades
  // while the new one loads; with FailedLoadKeeps a file that does not load
  // leaves it playing (its fade and expression put back), unless the fade
  // has run to its end meanwhile.
  int32_t Open(const char* path, int32_t formatId = 0, PlayerFailedLoad failed = FailedLoadFades);
  int32_t Restart() { return Open(nullptr, 0); }
  // Back to the previous song (F7); 1.
  int32_t SwapSongs();
  // name becomes the master effect of the current song and of every song
  // loaded later; the library's load result.
  int32_t SetEffect(const char* name);

  // --- output ---
  // StopClose, StopHalt, StopSong, StopFade; any other mode resets the
  // channels. 0 when the output is closed (nothing done), else 1.
  int32_t Stop(int32_t mode);
  // Toggles pause; 0 when the output is closed.
  int32_t Pause();
  // The frame hook's render (timer mode 0): ms milliseconds of sound, once,
  // unless another render step runs (the frame is skipped). 1 rendered.
  int32_t FrameRender(int32_t ms);
  // The output lock around the command queue: 1 taken, 0 when a render step
  // holds the song or the lock is held.
  int32_t TryLockOutput();
  int32_t UnlockOutput();
  // Carries out the queued commands; call it holding the output lock.
  void ProcessCommands();
  CPlayerCommandQueue& CommandQueue() { return commandQueue_; }

  // --- what plug-ins and the window read ---
  // A copy of the newest render step's 16-bit stereo frames while playing,
  // else null; valid until the next call. GetBlockLength: its frames.
  const int16_t* GetPlayingBlock();
  int32_t GetBlockLength() const { return playingLength_; }
  // count samples of channel 0 (left) or 1 (right) from the newest frame
  // backwards, step frames apart (16.16). 1, or 0 (nothing written) while
  // the output is closed, for a mono kernel, a negative step or another
  // channel.
  int32_t ReadScope(int16_t* dst, int32_t count, int32_t step, int32_t channel);
  int32_t GetPlayerFlags() const { return playerFlags_.load(); }
  void SetPlayerFlags(int32_t flags) { playerFlags_.store(flags); }
  // The key L: flips PlayerFlagLineIn; the new flags.
  int32_t ToggleLineIn() { return playerFlags_.fetch_xor(PlayerFlagLineIn) ^ PlayerFlagLineIn; }
  // Milliseconds spent in render steps since the last Reset.
  int32_t GetRenderTime() const { return int32_t(output_.RenderUs() / 1000); }
  int32_t GetOption(int32_t index, int32_t* value) const;
  int32_t SetOption(int32_t index, int32_t value);
  CSong* GetCurrentSong() const { return currentSong_.load(); }
  CSong* GetStandbySong() const { return standbySong_.load(); }
  // The standby song's title (the song being loaded while LoaderBusy).
  void GetStandbyTitle(char* out, size_t size) const;
  // The current song's playState after its last rendered block (or load).
  int32_t CurrentPlayState() const { return playState_.load(); }
  // LoaderMsgRefresh to the current song's streaming loader; its answer.
  int32_t RefreshLoader();
  // PlayCdTrack with this notify window.
  int32_t PlayCd(intptr_t notifyWindow, int32_t track);
  PlayerOpenOutcome LastOpenOutcome() const { return PlayerOpenOutcome(openOutcome_.load()); }
  bool IsPlaying() const { return playing_.load() != 0; }
  bool IsOutputOpen() const { return output_.IsOpen(); }
  bool LoaderBusy() const { return loaderBusy_.load() != 0; }
  bool Loading() const { return loading_.load() != 0; }
  int32_t TimerMode() const { return timer_; }
  int32_t MixBufSize() const { return mixbufsize_; }
  int32_t TimerPeriod() const { return timerperiod_; }

  // For code that changes the current song's effects or attachments from
  // outside a render step (plug-in host services).
  void TakeSongBusy() { songBusy_.Take(0); }
  // Takes it only when free (never waits): true when this call took it.
  bool TryTakeSongBusy() { return songBusy_.TryTake(); }
  void ReleaseSongBusy() { songBusy_.Release(); }

  // --- playlist ---
  CPlayList& PlayList() { return playList_; }
  int32_t PlayNext() { return playListCommands_.PlayNext(); }
  int32_t PlayListAdd(const char* path) { return playListCommands_.Add(path); }
  int32_t PlayListClear() { return playListCommands_.Clear(); }
  int32_t PlayListCommand(int32_t command, const char* path, int32_t flag) {
    return playListCommands_.Command(command, path, flag);
  }

  // --- capture (the command CmdCapture) ---
  // Runs the output when nothing plays, then opens the capture device.
  void StartCapture();
  void StopCapture();
  CWaveIn& WaveIn() { return *waveIn_; }

  // --- for tools and tests ---
  // The output ring: its positions, the write end a tool sets, the
  // device's figures and the ring's indexes.
  COutputRing& Output() { return output_; }
  const COutputRing& Output() const { return output_; }
  int32_t LeadBuffers() const { return leadBuffers_; }
  CLoaderList& Loaders() { return *loaderList_; }

 private:
  class CommandTarget final : public ICommandTarget {
   public:
    explicit CommandTarget(CPlayer& player) : player_(player) {}
    CPlayer* GetPlayer() override { return &player_; }
    CSong* GetCurrentSong() override { return player_.GetCurrentSong(); }
    void StartCapture() override { player_.StartCapture(); }
    void StopCapture() override { player_.StopCapture(); }
    void OpenNoNewFile() override { player_.Open(NoNewFile, 0); }
    void CloseOutput() override { player_.Stop(StopClose); }
    void SetEffect(const char* name) override { player_.SetEffect(name); }

   private:
    CPlayer& player_;
  };

  // Opening (Player.cpp)
  // The current song's fade and conductor expression, kept while a load
  // runs so that a failed one can put them back.
  struct FadeMark {
    CSong* song;
    int32_t on, step, countdown, expression;
  };
  FadeMark MarkFade();
  void PutBackFade(const FadeMark& mark);
  int32_t LoadAndStart(const char* path, int32_t formatId);
  int32_t LoadSong(const char* path, int32_t formatId, CSong* song);
  void SwapCurrent();
  void NewCurrentSong();

  // Short changes to the song wait for a render step without sleeping: a
  // step holds it for one block at most, and a sleeping waiter would keep
  // missing the moments between steps.
  void TakeSong() { songBusy_.Take(0); }

  // Output (PlayerOutput.cpp)
  bool OpenOutput();
  bool StartOutput();
  void CloseDevice();
  void ResetCurrentChannels();
  void AfterSongBlock(CSong* song, int32_t frames);
  void CaptureOpen();
  void CaptureClose();
  // What the ring renders: the current song, or silence while not playing.
  // A render step leaves the song to whoever waits for it (a load, the
  // window thread), who would seldom find it free between two steps.
  void HoldSource(int32_t sleepMs) override { songBusy_.TakeAfterWaiters(sleepMs); }
  void ReleaseSource() override { songBusy_.Release(); }
  void StepBegins() override;
  void Fill(uint8_t* data, int32_t pos, int32_t frames, bool lead) override;
  void LeadQueued() override { playing_.store(1); }

  // Settings
  int32_t waveDevice_ = -1;
  int32_t midiDevice_ = 0;
  int32_t mixbufsize_ = 250;
  int32_t timerperiod_ = 250;
  int32_t timer_ = 2;
  int32_t mixbufnum_ = 3;
  int32_t leadBuffers_ = 2;
  int32_t rendcnt_ = 900;
  double mixingAmp_ = 1.0;

  // Songs
  std::unique_ptr<CLoaderList> loaderList_;
  std::atomic<CSong*> currentSong_{nullptr};
  std::atomic<CSong*> standbySong_{nullptr};
  std::atomic<int32_t> playState_{0};
  std::atomic<int32_t> openOutcome_{OpenNone};
  char effectName_[256] = {};

  std::atomic<int32_t> playing_{0};
  std::atomic<int32_t> playerFlags_{0};
  std::atomic<int32_t> loaderBusy_{0};
  std::atomic<int32_t> loading_{0};
  CSpinFlag songBusy_;

  // Scope read-back
  CScopeRing scope_;
  std::vector<int16_t> playingCopy_;
  int32_t playingLength_ = 0;

  std::unique_ptr<CWaveIn> waveIn_;
  // Closed by the destructor before the songs it renders go.
  COutputRing output_{*this};
  CommandTarget commandTarget_{*this};
  CPlayerCommandQueue commandQueue_;
  CPlayList playList_;
  CPlayListCommands playListCommands_;
  int32_t options_[OptionCount] = {};
};
