// The demo manager's frame, keys, mouse and tick.
#include "WinNumbers.h"
#include "platform/clock/TickClock.h"
#include "player/demo/DemoManager.h"
#include "player/keys/KeyMap.h"
#include "player/screen/Frame.h"

namespace {
constexpr const char* LoadEffectError = "Load Effectplugin Error!";
}  // namespace

void CDemoManager::OnFrame(uint8_t* pixels) {
  Frame.pixels = pixels;
  IPlayerOutput& output = *player_.output;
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
  if (output.IsPlaying() && output.TimerMode() == 0 && gap < uint32_t(output.MixBufSize()))
    output.FrameRender(int32_t(gap));
  {
    CDemoDispatch dispatch(*this);
    list_.SendToAllReverse(WM_PAINT, 0, 0);
  }
  // The render thread is never kept waiting by drawing: the commands wait
  // for a frame in which the lock is free.
  if (output.TryLockOutput()) {
    const int32_t refused = output.ProcessCommands();
    output.UnlockOutput();
    // The effect was chosen frames ago; the status line says what became
    // of it, as it does for the selector's other choices.
    if (refused > 0) ShowStatusMessage(LoadEffectError);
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
  switch (const KeyCommand command = WindowKeyCommand(key)) {
    case KeyCommand::ToggleFileSelector:
      ToggleFileSelector();
      break;
    case KeyCommand::NextWaveView:
      NextWaveView();
      break;
    case KeyCommand::CycleDisplayMode:
      CycleDisplayMode();
      break;
    default:
      RunPlayerCommand(command, *player_.control, window_ ? intptr_t(window_->GetMainWindow()) : 0);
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
