// The demo manager's frame, keys, mouse and tick.
#include "WinNumbers.h"
#include "platform/clock/TickClock.h"
#include "player/demo/DemoManager.h"
#include "player/screen/Frame.h"

void CDemoManager::OnFrame(uint8_t* pixels) {
  Frame.pixels = pixels;
  if (!player_) return;
  stats_.previousTick = stats_.tick;
  stats_.tick = int32_t(HostTickCount());
  const uint32_t sinceUpdate = uint32_t(stats_.tick) - uint32_t(stats_.updateTick);
  if (sinceUpdate > 1000) {
    stats_.framesPerSecond =
        int32_t(int64_t(stats_.frameCount - stats_.frameCountAtUpdate) * 1000 / sinceUpdate);
    stats_.updateTick = stats_.tick;
    stats_.frameCountAtUpdate = stats_.frameCount;
  }
  ++stats_.frameCount;
  const uint32_t gap = uint32_t(stats_.tick) - uint32_t(stats_.previousTick);
  if (player_->IsPlaying() && player_->TimerMode() == 0 && gap < uint32_t(player_->MixBufSize()))
    player_->FrameRender(int32_t(gap));
  {
    CDemoDispatch dispatch(*this);
    list_.SendToAllReverse(WM_PAINT, 0, 0);
  }
  // The render thread is never kept waiting by drawing: the commands wait
  // for a frame in which the lock is free.
  if (player_ && player_->TryLockOutput()) {
    player_->ProcessCommands();
    player_->UnlockOutput();
  }
}

void CDemoManager::ShowWaveViews(int32_t show) {
  // A copy: a wave view may remove others while it is shown or hidden.
  const std::vector<CDemoInstance*> views = waveViews_;
  for (CDemoInstance* view : views)
    if (!view->removed) view->Message(DemoMsgShow, show, 0);
}

void CDemoManager::ToggleFileSelector() {
  fileSelectorState_ ^= 1;
  if (!fileSelector_) return;
  const int32_t shown = fileSelectorState_ & 1;
  fileSelector_->Message(DemoMsgShow, shown, 0);
  ShowWaveViews(0);
  if (!shown && currentWaveView_ < int32_t(waveViews_.size()) &&
      !waveViews_[size_t(currentWaveView_)]->removed)
    waveViews_[size_t(currentWaveView_)]->Message(DemoMsgShow, 1, 0);
}

void CDemoManager::NextWaveView() {
  if ((fileSelectorState_ & 1) || waveViews_.empty()) return;
  ShowWaveViews(0);
  if (waveViews_.empty()) return;
  currentWaveView_ = (currentWaveView_ + 1) % int32_t(waveViews_.size());
  waveViews_[size_t(currentWaveView_)]->Message(DemoMsgShow, 1, 0);
}

void CDemoManager::CycleDisplayMode() {
  // After the first press everything is active, after the second only the
  // guest, after the third everything but the guest.
  int32_t all = 1, guest = 1;
  switch (displayMode_ & 0xF0) {
    case 0:
      displayMode_ = (displayMode_ & ~0xF0) | DisplayModeAllActive;
      break;
    case DisplayModeAllActive:
      displayMode_ = (displayMode_ & ~0xF0) | DisplayModeGuestOnly;
      all = 0;
      break;
    default:
      displayMode_ &= ~0xF0;
      guest = 0;
      break;
  }
  list_.SendToAll(DemoMsgActivate, all, 0);
  if (guest_ && !guest_->removed) guest_->Message(DemoMsgActivate, guest, 0);
}

int32_t CDemoManager::OnKeyDown(int32_t key, intptr_t keyData) {
  CDemoDispatch dispatch(*this);
  switch (key) {
    case 'F':
    case VK_NUMPAD0:
      ToggleFileSelector();
      break;
    case VK_DECIMAL:
      NextWaveView();
      break;
    case 'L':
      if (player_) player_->ToggleLineIn();
      break;
    case 'P':
      CycleDisplayMode();
      break;
    case VK_F5:
      if (player_) player_->Restart();
      break;
    case VK_F6:
      if (player_) player_->Pause();
      break;
    case VK_F7:
      if (player_) player_->SwapSongs();
      break;
    case VK_F8:
      if (player_) player_->Stop(10);
      break;
    case VK_F10:
      if (player_) player_->PlayCdTrack(1);
      break;
    default:
      break;
  }
  return list_.SendUntilHandled(WM_KEYDOWN, key, keyData);
}

int32_t CDemoManager::OnKeyUp(int32_t key, intptr_t keyData) {
  CDemoDispatch dispatch(*this);
  return list_.SendUntilHandled(WM_KEYUP, key, keyData);
}

void CDemoManager::OnMouse(int32_t message, int32_t keyState, int32_t position) {
  CDemoDispatch dispatch(*this);
  list_.HitTest(message, keyState, LowWord(position), HighWord(position));
}

void CDemoManager::OnMouseMove(int32_t keyState, int32_t position) {
  CDemoDispatch dispatch(*this);
  list_.SendToAll(DemoMsgMouseMove, keyState, position);
  list_.HitTest(WM_MOUSEMOVE, keyState, LowWord(position), HighWord(position));
}

int32_t CDemoManager::OnTick() {
  CDemoDispatch dispatch(*this);
  list_.SendToAll(DemoMsgTick, 0, 0);
  return 1;
}

int32_t CDemoManager::TickProc(void* manager) { return static_cast<CDemoManager*>(manager)->OnTick(); }

void CDemoManager::ResetDisplay(int32_t width, int32_t height) {
  displayMode_ = 0;
  displayWidth_ = width;
  displayHeight_ = height;
  Frame.displayWidth = width;
  Frame.displayHeight = height;
  Frame.displayDepth = 8;
  fileSelectorState_ = 3;
  guest_ = nullptr;
}
