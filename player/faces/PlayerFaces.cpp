// The neutral bodies of the faces: the answers of no player at all.
#include "player/faces/PlayerFaces.h"

// --- control ---
int32_t CNeutralPlayerControl::Open(const OpenRequest&) { return 0; }
int32_t CNeutralPlayerControl::Restart() { return 0; }
int32_t CNeutralPlayerControl::Stop(int32_t) { return 0; }
int32_t CNeutralPlayerControl::Pause() { return 0; }
int32_t CNeutralPlayerControl::SwapSongs() { return 0; }
int32_t CNeutralPlayerControl::PlayNext() { return 0; }
int32_t CNeutralPlayerControl::PlayListCommand(int32_t, const char*, int32_t) { return 0; }
void CNeutralPlayerControl::TakeRandomOption() {}
int32_t CNeutralPlayerControl::SetEffect(const char*) { return 0; }
int32_t CNeutralPlayerControl::GetOption(int32_t, int32_t*) const { return 0; }
int32_t CNeutralPlayerControl::SetOption(int32_t, int32_t) { return 0; }
int32_t CNeutralPlayerControl::ToggleLineIn() { return 0; }
void CNeutralPlayerControl::StartCapture() {}
void CNeutralPlayerControl::StopCapture() {}
int32_t CNeutralPlayerControl::PlayCd(intptr_t, int32_t) { return 0; }
int32_t CNeutralPlayerControl::RefreshLoader() { return 0; }
CCommandQueue* CNeutralPlayerControl::GetCommandQueue() { return nullptr; }

// --- view ---
CPlayer* CNeutralPlayerView::PlayerHandle() { return nullptr; }
CSong* CNeutralPlayerView::GetCurrentSong() const { return nullptr; }
const int16_t* CNeutralPlayerView::GetPlayingBlock() { return nullptr; }
int32_t CNeutralPlayerView::GetBlockLength() const { return 0; }
int32_t CNeutralPlayerView::ReadScope(int16_t*, int32_t, int32_t, int32_t) { return 0; }
int32_t CNeutralPlayerView::GetPlayerFlags() const { return 0; }
int32_t CNeutralPlayerView::GetRenderTime() const { return 0; }
bool CNeutralPlayerView::LoaderBusy() const { return false; }
void CNeutralPlayerView::GetStandbyTitle(char* out, size_t size) const {
  if (out && size) out[0] = 0;
}
PlayerOpenOutcome CNeutralPlayerView::LastOpenOutcome() const { return OpenNone; }

// --- output: not playing, so the frame renders nothing and runs no commands ---
bool CNeutralPlayerOutput::IsPlaying() const { return false; }
int32_t CNeutralPlayerOutput::TimerMode() const { return 0; }
int32_t CNeutralPlayerOutput::MixBufSize() const { return 0; }
int32_t CNeutralPlayerOutput::FrameRender(int32_t) { return 0; }
int32_t CNeutralPlayerOutput::TryLockOutput() { return 0; }
int32_t CNeutralPlayerOutput::UnlockOutput() { return 0; }
int32_t CNeutralPlayerOutput::ProcessCommands() { return 0; }
// Nothing renders, so the word is never held: taking it succeeds at once.
// Its caller (a voice renderer replaced) asks the view for the song first
// and then waits until the word is taken: beside the neutral view, which
// answers no song, it never asks; beside a stand-in's view that answers
// one, false would keep it waiting for good.
bool CNeutralPlayerOutput::TryTakeSongBusy() { return true; }
void CNeutralPlayerOutput::ReleaseSongBusy() {}

// --- no player ---
namespace {
class CNoPlayer final : public CNeutralPlayerControl,
                        public CNeutralPlayerView,
                        public CNeutralPlayerOutput {};
CNoPlayer& NoPlayer() {
  static CNoPlayer none;
  return none;
}
}  // namespace

IPlayerControl& NoPlayerControl() { return NoPlayer(); }
IPlayerView& NoPlayerView() { return NoPlayer(); }
IPlayerOutput& NoPlayerOutput() { return NoPlayer(); }

// --- a file the user chose ---
bool OpenChosenFile(const PlayerFaces& player, const char* path, int32_t formatId) {
  if (!path) return false;
  OpenRequest request = OpenRequest::Named(path, formatId);
  request.failed = FailedLoadKeeps;
  if (!player.control->Open(request)) return false;
  return player.view->LastOpenOutcome() == OpenLoaded;
}
