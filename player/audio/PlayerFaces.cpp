// The neutral bodies of the faces: the answers of no player at all.
#include "player/audio/PlayerFaces.h"

// --- control ---
int32_t IPlayerControl::Open(const OpenRequest&) { return 0; }
int32_t IPlayerControl::Restart() { return 0; }
// The mode is ignored; 0 is the header's "output closed, nothing done" answer.
int32_t IPlayerControl::Stop(int32_t) { return 0; }
int32_t IPlayerControl::Pause() { return 0; }
int32_t IPlayerControl::SwapSongs() { return 0; }
int32_t IPlayerControl::PlayNext() { return 0; }
int32_t IPlayerControl::PlayListCommand(int32_t, const char*, int32_t) { return 0; }
void IPlayerControl::TakeRandomOption() {}
int32_t IPlayerControl::SetEffect(const char*) { return 0; }
// Nothing is written through the pointer, so a caller's value keeps whatever it held before the
// call.
int32_t IPlayerControl::GetOption(int32_t, int32_t*) const { return 0; }
int32_t IPlayerControl::SetOption(int32_t, int32_t) { return 0; }
int32_t IPlayerControl::ToggleLineIn() { return 0; }
void IPlayerControl::StartCapture() {}
void IPlayerControl::StopCapture() {}
int32_t IPlayerControl::PlayCd(intptr_t, int32_t) { return 0; }
int32_t IPlayerControl::RefreshLoader() { return 0; }
// Null here means no queue, so anything that posts commands must test for it first.
CCommandQueue* IPlayerControl::GetCommandQueue() { return nullptr; }

// --- view ---
CSong* IPlayerView::GetCurrentSong() const { return nullptr; }
const int16_t* IPlayerView::GetPlayingBlock() { return nullptr; }
int32_t IPlayerView::GetBlockLength() const { return 0; }
int32_t IPlayerView::ReadScope(int16_t*, int32_t, int32_t, int32_t) { return 0; }
int32_t IPlayerView::GetPlayerFlags() const { return 0; }
int32_t IPlayerView::GetRenderTime() const { return 0; }
bool IPlayerView::LoaderBusy() const { return false; }
void IPlayerView::GetStandbyTitle(char* out, size_t size) const {
  // Only the first byte is cleared, and only when there is a buffer of at least one byte; a null
  // or zero-sized buffer is left alone.
  if (out && size) out[0] = 0;
}
// The same answer as a refused open, so a caller cannot tell the two apart.
PlayerOpenOutcome IPlayerView::LastOpenOutcome() const { return OpenNone; }

// --- output: not playing, so the frame renders nothing and runs no commands ---
bool IPlayerOutput::IsPlaying() const { return false; }
int32_t IPlayerOutput::TimerMode() const { return 0; }
int32_t IPlayerOutput::MixBufSize() const { return 0; }
int32_t IPlayerOutput::FrameRender(int32_t) { return 0; }
// With 0 the lock is never held, so a caller that checks this skips ProcessCommands and
// UnlockOutput.
int32_t IPlayerOutput::TryLockOutput() { return 0; }
int32_t IPlayerOutput::UnlockOutput() { return 0; }
int32_t IPlayerOutput::ProcessCommands() { return 0; }
bool IPlayerOutput::TryTakeSongBusy() { return false; }
void IPlayerOutput::ReleaseSongBusy() {}
