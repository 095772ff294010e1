#pragma once
// The one player object: the current song (rendered) and the standby song
// (the next load fills it; after a swap it holds the previous song), the
// loader registry they share, the wave output ring (COutputRing) that
// renders the current song, capture, the command queue, the playlist and
// 64 options. Output and capture open on the audio backend it is given,
// the CD track plays on its CD backend and a MIDI-routed song's output on
// its MIDI backend.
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
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/song/SongServices.h"
#include "loading/BuiltinReaders.h"
#include "player/archive/ExtractedMember.h"
#include "player/audio/OutputRing.h"
#include "player/audio/ScopeRing.h"
#include "player/audio/SpinFlag.h"
#include "player/commandqueue/PlayerCommandQueue.h"
#include "player/faces/PlayerFaces.h"
#include "player/playlist/PlayList.h"
#include "player/playlist/PlayListCommands.h"
#include "player/resources/OutputSettings.h"

class CArchiverBindings;
class CLoaderList;
class CModuleCache;
class CSettings;
class CSong;
class CWaveIn;
class ICdAudio;
class IMidiOutSystem;
struct PlatformBackends;

class CPlayer final : public IPlayerControl, public IPlayerView, public IPlayerOutput, private IRingSource {
 public:
  static constexpr int32_t MaxBuffers = COutputRing::MaxBuffers;
  static constexpr int32_t OptionCount = 64;

  // Takes the audio, CD and MIDI backends of backends (archives reach the
  // player through the archiver bindings it is handed); the registry looks built-in module
  // names up in readers (tests give a table of their own). The songs'
  // effect and voice-renderer libraries are counted in libraries (the
  // standalone cache when none), which outlives the player.
  explicit CPlayer(const PlatformBackends& backends, BuiltinReaderTable readers = StandardReaders(),
                   CModuleCache* libraries = nullptr);
  // Closes the output, then frees the songs, the registry and capture.
  ~CPlayer();
  CPlayer(const CPlayer&) = delete;
  CPlayer& operator=(const CPlayer&) = delete;

  // The output settings of the tolv section, the loaders of the extensions
  // section, then both songs and the render counters reset with the
  // wavemix setting. At start-up, before the first Open.
  void ReadSettings(const CSettings& settings);
  PlayerFaces Faces() { return {this, this, this}; }

  // --- control ---
  // The song that plays fades while the new one loads; with
  // FailedLoadKeeps a file that does not load leaves it playing (its fade
  // and expression put back), unless the fade has run to its end meanwhile.
  int32_t Open(const OpenRequest& request) override;
  int32_t Restart() override;
  int32_t Stop(int32_t mode) override;
  int32_t Pause() override;
  int32_t SwapSongs() override;
  int32_t PlayNext() override { return playListCommands_.PlayNext(); }
  int32_t PlayListCommand(int32_t command, const char* path, int32_t flag) override {
    return playListCommands_.Command(command, path, flag);
  }
  void TakeRandomOption() override { playList_.SetRandom(options_[OptionRandom]); }
  int32_t SetEffect(const char* name) override;
  int32_t GetOption(int32_t index, int32_t* value) const override;
  int32_t SetOption(int32_t index, int32_t value) override;
  int32_t ToggleLineIn() override { return playerFlags_.fetch_xor(PlayerFlagLineIn) ^ PlayerFlagLineIn; }
  void StartCapture() override;
  void StopCapture() override;
  int32_t PlayCd(intptr_t notifyWindow, int32_t track) override;
  int32_t RefreshLoader() override;
  CCommandQueue* GetCommandQueue() override { return &commandQueue_; }

  // --- view ---
  CPlayer* PlayerHandle() override { return this; }
  CSong* GetCurrentSong() const override { return currentSong_.load(); }
  const int16_t* GetPlayingBlock() override;
  int32_t GetBlockLength() const override { return playingLength_; }
  int32_t ReadScope(int16_t* dst, int32_t count, int32_t step, int32_t channel) override;
  int32_t GetPlayerFlags() const override { return playerFlags_.load(); }
  int32_t GetRenderTime() const override { return int32_t(output_.RenderUs() / 1000); }
  bool LoaderBusy() const override { return loaderBusy_.load() != 0; }
  void GetStandbyTitle(char* out, size_t size) const override;
  PlayerOpenOutcome LastOpenOutcome() const override { return PlayerOpenOutcome(openOutcome_.load()); }

  // --- output ---
  bool IsPlaying() const override { return playing_.load() != 0; }
  int32_t TimerMode() const override { return settings_.timer; }
  int32_t MixBufSize() const override { return settings_.mixbufsize; }
  int32_t FrameRender(int32_t ms) override { return output_.FrameRender(ms); }
  int32_t TryLockOutput() override;
  int32_t UnlockOutput() override;
  int32_t ProcessCommands() override { return commandQueue_.Process(); }
  bool TryTakeSongBusy() override { return songBusy_.TryTake(); }
  void ReleaseSongBusy() override { songBusy_.Release(); }

  // --- the program's loop, tools and tests ---
  // After OpenLoadFailed: why the file did not load ("PATH: why",
  // CLoaderList::LoadFailure), or why it cannot sound (RefuseSilentSongs).
  const std::string& LoadFailure() const { return loadFailure_; }
  // For a tool: a song that loads but cannot make a sound (SongLoad.h,
  // SilentSongReason) counts as one that did not load. The player plays it.
  void RefuseSilentSongs(bool refuse) { refuseSilent_ = refuse; }
  // Which output did not open and why, after an open that ended in
  // OpenOutputFailed ("" when the backend said so itself).
  const std::string& OutputError() const { return output_.OpenError(); }
  // Called on the window thread with OutputError when an open fails so;
  // each reason once, until the output has opened (without a sound card
  // every song fails the same way).
  void SetOutputFailureReport(std::function<void(const std::string&)> report) {
    outputReport_ = std::move(report);
  }
  // The archiver bindings members of archives are extracted through, which
  // outlive their use here (null: none, so no member opens; the start).
  void SetArchivers(const CArchiverBindings* archivers) { archivers_ = archivers; }
  // The member extracted for the song that plays and kept for its streaming
  // loader (ExtractedMember.h); "" when none.
  std::string KeptMember() const { return extracted_.Kept(); }
  // An open request is being carried out.
  bool Loading() const { return loading_.load() != 0; }
  // The current song's playState after its last rendered block (or load).
  int32_t CurrentPlayState() const { return playState_.load(); }
  CSong* GetStandbySong() const { return standbySong_.load(); }
  CPlayList& PlayList() { return playList_; }
  CWaveIn& WaveIn() { return *waveIn_; }
  // The output ring: its positions, the write end a tool sets, the
  // device's figures and the ring's state.
  COutputRing& Output() { return output_; }
  const COutputRing& Output() const { return output_; }

 private:
  // Opening (PlayerSongs.cpp)
  // The current song's fade and conductor expression, kept while a load
  // runs so that a failed one can put them back.
  struct FadeMark {
    CSong* song;
    int32_t on, step, countdown, expression;
  };
  FadeMark MarkFade();
  void PutBackFade(const FadeMark& mark);
  // Called holding songBusy: the current song fades out, one expression
  // step every stepMs, unless it has stopped. Nothing plays then, and the
  // end of a fade would stop it once more, which starts its play time
  // (the title panel's TIME) again from that moment.
  void FadeOutCurrent(int32_t stepMs);
  // Both songs and the render counters, with mixMode for both.
  int32_t Reset(int32_t mixMode);
  // path null: nothing new is loaded (NoNewFile).
  int32_t LoadAndStart(const char* path, int32_t formatId);
  int32_t LoadSong(const char* path, int32_t formatId, CSong* song);
  void SwapCurrent();
  void NewCurrentSong();
  void ReportOutput();
  // Once the open has returned, on standard error after the program's
  // name: what the load went on without (SongLoad.h, LoadNotes: sample
  // files that did not load, damage passed over) and, for a song played
  // that cannot sound, why. The song plays all the same.
  void ReportLoadNotes();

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

  // The output settings ReadSettings read. Until then their defaults, but
  // the output device -1, which every audio backend opens as the default
  // device, as it does 0.
  OutputSettings settings_{.waveDevice = -1};

  // Songs
  std::unique_ptr<CLoaderList> loaderList_;
  // Both songs' services: the registry's, with the capture object, the
  // library cache and the mixingamp setting (set before the first Open).
  SongServices services_;
  std::atomic<CSong*> currentSong_{nullptr};
  std::atomic<CSong*> standbySong_{nullptr};
  std::atomic<int32_t> playState_{0};
  std::atomic<int32_t> openOutcome_{OpenNone};
  std::function<void(const std::string&)> outputReport_;
  std::string outputReported_;
  const CArchiverBindings* archivers_ = nullptr;
  CExtractedMember extracted_;
  char effectName_[256] = {};
  // Written by the loader thread, read once the open has returned.
  std::string loadFailure_;
  std::vector<std::string> loadNotes_;
  bool refuseSilent_ = false;

  std::atomic<int32_t> playing_{0};
  std::atomic<int32_t> playerFlags_{0};
  std::atomic<int32_t> loaderBusy_{0};
  std::atomic<int32_t> loading_{0};
  CSpinFlag songBusy_;

  // Scope read-back
  CScopeRing scope_;
  std::vector<int16_t> playingCopy_;
  int32_t playingLength_ = 0;

  ICdAudio& cd_;
  IMidiOutSystem& midi_;
  std::unique_ptr<CWaveIn> waveIn_;
  // Closed by the destructor before the songs it renders go.
  COutputRing output_;
  CPlayerCommandQueue commandQueue_;
  CPlayList playList_;
  CPlayListCommands playListCommands_;
  int32_t options_[OptionCount] = {};
};
