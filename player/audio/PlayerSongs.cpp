// The player object: construction, settings, opening and loading songs,
// the swap back to the previous song and the master effect.
#include "player/audio/Player.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "LoaderInfo.h"
#include "base/Settings.h"
#include "base/TextCopy.h"
#include "engine/devices/MidiOut.h"
#include "engine/mix/MixerKernel.h"
#include "engine/song/Song.h"
#include "loading/LoaderList.h"
#include "platform/PlatformBackends.h"
#include "platform/clock/Clock.h"
#include "player/archive/Archiver.h"
#include "player/archive/ExtractedMember.h"
#include "player/audio/CdTrack.h"
#include "player/audio/SongLoad.h"
#include "player/audio/WaveIn.h"

namespace {
// CSong's table of virtual operations is part of its fixed layout and holds
// no destructor; no class derives from it.
void DeleteSong(CSong* song) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
  delete song;
#pragma GCC diagnostic pop
}
}  // namespace

CPlayer::CPlayer(const PlatformBackends& backends, BuiltinReaderTable readers, CModuleCache* libraries)
    : playingCopy_(size_t(CScopeRing::Frames) * 2),
      cd_(backends.cd),
      midi_(backends.midi),
      output_(*this, backends.audio),
      playListCommands_(
          playList_,
          [this](const char* name) {
            return Open(OpenRequest::Named(name)) && LastOpenOutcome() == OpenLoaded;
          },
          [] { return uint32_t(std::rand()); }) {
  commandQueue_.Init(Faces());
  loaderList_ = std::make_unique<CLoaderList>(readers);
  waveIn_ = std::make_unique<CWaveIn>(backends.audio);
  // The registry's services (itself, the MIDI reader's instrument files),
  // completed with the program's capture and library cache.
  services_ = loaderList_->Services();
  services_.capture = waveIn_.get();
  services_.libraries = libraries;
  currentSong_.store(new CSong(services_));
  standbySong_.store(new CSong(services_));
  Reset(0);
}

CPlayer::~CPlayer() {
  Stop(StopClose);
  CSong* current = currentSong_.exchange(nullptr);
  CSong* standby = standbySong_.exchange(nullptr);
  // A song's reset still talks to the registry's streaming loader.
  current->Reset();
  DeleteSong(current);
  DeleteSong(standby);
  loaderList_.reset();
  waveIn_.reset();
}

void CPlayer::ReadSettings(const CSettings& settings) {
  settings_ = ReadOutputSettings(settings, settings_.rendcnt);
  services_.mixingAmp = settings_.mixingAmp;
  RegisterExtensions(settings, *loaderList_);
  Reset(settings_.wavemix);
}

int32_t CPlayer::Reset(int32_t mixMode) {
  SelectMixMode(mixMode);
  for (CSong* song : {currentSong_.load(), standbySong_.load()}) {
    song->Reset();
    song->waveMix = mixMode;
  }
  const MixerKernel* kernel = CurrentMixerKernel.load();
  output_.Reset(kernel->bits * kernel->channels / 8);
  loaderBusy_.store(0);
  songBusy_.Release();
  playState_.store(0);
  return 1;
}

int32_t CPlayer::Restart() {
  if (loading_.load()) return 0;
  Stop(StopHalt);
  TakeSong();
  CSong* song = currentSong_.load();
  song->SetFadeOut(0, 30);
  song->conductor.expression = 255;
  const int rewound = song->Rewind(0);
  songBusy_.Release();
  if (!rewound) return 0;
  output_.ClearPassEnd();
  playing_.store(1);
  return 1;
}

int32_t CPlayer::Open(const OpenRequest& request) {
  if (loading_.load()) return 0;
  int32_t expected = 0;
  if (!loading_.compare_exchange_strong(expected, 1)) return 0;
  openOutcome_.store(OpenNone);
  if (loaderBusy_.load()) {
    loading_.store(0);
    return 0;
  }

  // A member kept for the song before (its driver program has read it by
  // now) goes when the next open begins.
  extracted_.Release();
  // What the loader thread loads: nothing for NoNewFile.
  const char* path = request.kind == OpenKind::NoNewFile ? nullptr : request.path.c_str();
  char member[ArchiveOutSize] = {};
  bool extracted = false;
  if (request.kind == OpenKind::ArchiveMember) {
    // A member that cannot be extracted loads as "", which no loader takes.
    extracted = archivers_ && archivers_->ExtractMember(request.path.c_str(), request.member.c_str(), member);
    path = member;
  }

  // The song that plays fades while the new one loads.
  TakeSong();
  const FadeMark before = MarkFade();
  FadeOutCurrent(30);
  standbySong_.load()->SetFadeOut(0, 30);
  songBusy_.Release();

  CSong* target = standbySong_.load();  // the song the loader thread loads into
  // The loader thread's last touch of what lives here is the done mark.
  std::atomic<int32_t> done{0};
  Thread loader;
  const bool started = loader.Start([this, path, formatId = request.formatId, &done] {
    LoadAndStart(path, formatId);
    done.store(1);
    done.notify_all();
  });
  if (started) {
    done.wait(0);
    loader.Join();
  }
  if (request.failed == FailedLoadKeeps && openOutcome_.load() == OpenLoadFailed) PutBackFade(before);
  ReportOutput();
  ReportLoadNotes();
  loading_.store(0);
  if (openOutcome_.load() == OpenLoaded) playListCommands_.SongLoaded();
  // A streaming loader may hand the file to a program that reads it while
  // the song plays: that member stays until the next open.
  if (extracted) extracted_.Settle(member, started && loaderList_->GetActiveSong() == target);
  return started ? 1 : 0;
}

void CPlayer::ReportLoadNotes() {
  for (const std::string& line : loadNotes_)
    fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
  loadNotes_.clear();
}

void CPlayer::ReportOutput() {
  if (output_.IsOpen()) {
    outputReported_.clear();
    return;
  }
  const std::string& why = output_.OpenError();
  if (openOutcome_.load() != OpenOutputFailed || why.empty() || why == outputReported_) return;
  outputReported_ = why;
  if (outputReport_) outputReport_(why);
}

// Called holding songBusy.
CPlayer::FadeMark CPlayer::MarkFade() {
  CSong* song = currentSong_.load();
  return {song, song->fadeOn, song->fadeStep, song->fadeCountdown, song->conductor.expression};
}

void CPlayer::FadeOutCurrent(int32_t stepMs) {
  CSong* song = currentSong_.load();
  if (song->playState != 0) song->SetFadeOut(1, stepMs);
}

void CPlayer::PutBackFade(const FadeMark& mark) {
  TakeSong();
  CSong* song = currentSong_.load();
  // A fade that ran to its end has stopped the song: nothing plays to keep.
  if (song == mark.song && song->fadeOn) {
    song->fadeOn = mark.on;
    song->fadeStep = mark.step;
    song->fadeCountdown = mark.countdown;
    song->conductor.expression = mark.expression;
  }
  songBusy_.Release();
}

int32_t CPlayer::LoadAndStart(const char* path, int32_t formatId) {
  loaderBusy_.store(1);
  auto fail = [this](PlayerOpenOutcome outcome) {
    openOutcome_.store(outcome);
    loaderBusy_.store(0);
    loading_.store(0);
    return 0;
  };
  loadFailure_.clear();
  loadNotes_.clear();
  if (!LoadSong(path, formatId, standbySong_.load())) {
    loadFailure_ = loaderList_->LoadFailure();
    return fail(OpenLoadFailed);
  }
  if (path) {
    loadNotes_ = LoadNotes(*loaderList_, path);
    const std::string silent = SilentSongReason(*loaderList_, *standbySong_.load(), path);
    if (refuseSilent_ && !silent.empty()) {
      loadFailure_ = silent;
      return fail(OpenLoadFailed);
    }
    if (!silent.empty()) loadNotes_.push_back(silent);
  }

  Stop(StopHalt);
  songBusy_.Take(100, 1000, "a load waits for a render step to end");
  currentSong_.load()->LoadMasterEffect(nullptr);
  BindChosenEffect(standbySong_.load(), effectName_);
  songBusy_.Release();

  const bool opened = !output_.IsOpen();
  if (opened && !OpenOutput()) return fail(OpenOutputFailed);
  SwapCurrent();
  if (opened) {
    if (!StartOutput()) return fail(OpenStartFailed);
    CSong* song = currentSong_.load();
    if (song->midiMode && song->midiOut) song->midiOut->Open(midi_, settings_.midiDevice);
  } else {
    playing_.store(1);
  }
  openOutcome_.store(OpenLoaded);
  loading_.store(0);
  loaderBusy_.store(0);
  return 1;
}

int32_t CPlayer::LoadSong(const char* path, int32_t formatId, CSong* song) {
  return LoadSongFile(*loaderList_, song, path, formatId);
}

void CPlayer::SwapCurrent() {
  TakeSong();
  CSong* previous = currentSong_.load();
  currentSong_.store(standbySong_.load());
  standbySong_.store(previous);
  NewCurrentSong();
  songBusy_.Release();
}

void CPlayer::NewCurrentSong() {
  playState_.store(currentSong_.load()->playState);
  output_.ClearPassEnd();
}

int32_t CPlayer::SwapSongs() {
  Stop(StopHalt);
  TakeSong();
  CSong* previous = currentSong_.load();
  currentSong_.store(standbySong_.load());
  standbySong_.store(previous);
  CSong* song = currentSong_.load();
  song->SetFadeOut(0, 30);
  song->conductor.expression = 255;
  NewCurrentSong();
  songBusy_.Release();
  playing_.store(1);
  return 1;
}

int32_t CPlayer::SetEffect(const char* name) {
  // A path cut to fit could name another file: one too long names none.
  const bool fits = !name || std::strlen(name) < sizeof effectName_;
  CopyWholeChars(effectName_, sizeof effectName_, name && fits ? name : "");
  TakeSong();
  standbySong_.load()->LoadMasterEffect(nullptr);
  const int32_t result = BindChosenEffect(currentSong_.load(), effectName_);
  songBusy_.Release();
  return fits ? result : 0;
}

int32_t CPlayer::GetOption(int32_t index, int32_t* value) const {
  if (index < 0 || index >= OptionCount || !value) return 0;
  *value = options_[index];
  return 1;
}

int32_t CPlayer::SetOption(int32_t index, int32_t value) {
  if (index < 0 || index >= OptionCount) return 0;
  options_[index] = value;
  return 1;
}

void CPlayer::GetStandbyTitle(char* out, size_t size) const {
  CopyWholeChars(out, size, standbySong_.load()->title, sizeof CSong::title);
}

int32_t CPlayer::RefreshLoader() { return currentSong_.load()->SendLoaderMessage(LoaderMsgRefresh, 0, 0); }

int32_t CPlayer::PlayCd(intptr_t notifyWindow, int32_t track) {
  return PlayCdTrack(cd_, notifyWindow, track);
}
