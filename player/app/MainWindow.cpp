/*
 * Carries out the player window's messages: keys go first to the window's own commands and only
 * otherwise to the demo manager, mouse positions are turned into frame pixels by the current
 * screen, and timer and hot-key messages are matched to their tables. The screens live in fixed
 * slots with current_ as the chosen one, and demo_, screens_, current_ and hidden_ are shared by
 * the procedure, the close order and file opening. Closing removes the demo manager (and, through
 * the teardown, the resources) before the screens, and the window last. A screen added before or
 * after CreateDemoManager gets the manager as its frame hook either way.
 */
#include "player/app/MainWindow.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "WinNumbers.h"
#include "player/demo/DemoManager.h"
#include "player/screen/CScreen.h"
#include "player/screen/Frame.h"

namespace {

constexpr const char* SkinSuffix = ".skin";
constexpr const char* Caption = "tolv";
constexpr const char* LoadSongError = "Load Song Error!";

// A name longer than the suffix that ends in ".skin" (exact case) names a skin.
bool IsSkinName(const char* path) {
  const size_t length = strlen(path);
  const size_t suffix = strlen(SkinSuffix);
  // "a.skin" (6 > 5, ends in ".skin") is a skin; ".skin" alone (5, not > 5) and "A.SKIN" are not.
  return length > suffix && strcmp(path + length - suffix, SkinSuffix) == 0;
}

std::string WorkingDirectory() {
  char buffer[1024];
  // A failed getcwd (e.g. a path of 1024 bytes or more) gives "", which ReloadStartupSkin takes as
  // "stay where we are".
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

}  // namespace

CMainWindow::CMainWindow(IWindowSystem& system, const PlayerFaces& player, std::string startDirectory,
                         std::string startupScript)
    : system_(system),
      player_(player),
      startDirectory_(std::move(startDirectory)),
      startupScript_(std::move(startupScript)) {
  // Key-map entries with a hot key fill hotKeys_ in key-map order, at most HotKeyCount, each as
  // Alt+Ctrl with id 0; unfilled entries keep a null name, which stops the register loops.
  size_t n = 0;
  for (const KeyBinding& b : KeyMap())
    if (b.hotKey && n < hotKeys_.size())
      hotKeys_[n++] = {b.hotKey, HotKeyAlt | HotKeyControl, uint32_t(b.key), 0};
}

CMainWindow::~CMainWindow() {
  // Whatever start-up left: the same order as closing the window.
  DestroyDemoManager();
  CloseCurrentScreen();
  DeleteScreens();
}

// --- the window procedure ---

intptr_t CMainWindow::MainWindowProc(const WindowMessage& m) {
  switch (m.message) {
    case WM_DESTROY:
      // The quit message makes GetMessage fail, which ends the main loop.
      system_.PostQuitMessage(0);
      return 0;
    case WM_PAINT:
      if (!hidden_) PresentCurrentScreen();
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_ACTIVATEAPP:
      // On activation the window thread's priority is lowered and the frame palette is set on the
      // current screen again.
      active_ = m.wParam != 0;
      if (active_) {
        system_.LowerWindowThreadPriority();
        SetScreenPalette(Frame.palette);
      }
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      OnKeyDown(m.wParam, m.lParam);
      return 0;
    case WM_KEYUP:
      if (demo_) demo_->OnKeyUp(int32_t(m.wParam), m.lParam);
      return 0;
    case WM_COMMAND:
      // The command number is the low 16 bits of wParam.
      switch (m.wParam & 0xFFFF) {
        case MenuExit:
          // The close runs later through WM_CLOSE and Close, not from inside this message.
          PostMessage(WM_CLOSE, 0, 0);
          break;
        case MenuBackToRealWindow:
          ShowFromTray();
          break;
        case MenuKeepTaskBar:
          HideToTray();
          break;
      }
      return 0;
    case WM_TIMER:
      OnTimer(m.wParam);
      return 0;
    case WM_MOUSEMOVE:
      if (active_ && demo_) demo_->OnMouseMove(int32_t(m.wParam), int32_t(FramePosition(m.lParam)));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      if (demo_) demo_->OnMouse(m.message, int32_t(m.wParam), int32_t(FramePosition(m.lParam)));
      return 0;
    case WM_DROPFILES:
      OpenDroppedFiles(m);
      return 0;
    case WM_HOTKEY:
      OnHotKey(m.wParam);
      return 0;
    case TrayCallbackMsg:
      OnTrayMessage(m.lParam);
      return 0;
  }
  return 0;
}

void CMainWindow::Close() {
  Step("close");
  // Only HideToTray adds the icon, so only a hidden window removes one.
  if (hidden_) system_.RemoveTrayIcon();
  // The demo manager goes first while the screen slots still hold their screens, so each screen's
  // frame hook is cleared before the manager is deleted.
  DestroyDemoManager();
  CloseCurrentScreen();
  DeleteScreens();
  system_.DestroyMainWindow();
}

void CMainWindow::OnKeyDown(intptr_t key, intptr_t keyData) {
  // A key that is one of the window's commands never reaches the demo manager.
  if (RunWindowCommand(WindowKeyCommand(key))) return;
  if (demo_) demo_->OnKeyDown(int32_t(key), keyData);
}

bool CMainWindow::RunWindowCommand(KeyCommand command) {
  switch (command) {
    case KeyCommand::CloseWindow:
      PostMessage(WM_CLOSE, 0, 0);
      return true;
    case KeyCommand::ReloadStartupSkin:
      ReloadStartupSkin();
      return true;
    case KeyCommand::ToggleKeepRunning:
      keepRunning_ = !keepRunning_;
      return true;
    case KeyCommand::NextScreen:
      NextScreen();
      return true;
    case KeyCommand::ToggleTray:
      if (hidden_)
        ShowFromTray();
      else
        HideToTray();
      return true;
    default:
      return false;
  }
}

void CMainWindow::ReloadStartupSkin() {
  // The script's path is relative to the folder the player started in.
  const std::string back = WorkingDirectory();
  // If the start folder cannot be entered, nothing opens and nothing is shown.
  if (chdir(startDirectory_.c_str()) != 0) return;
  OpenFile(startupScript_.c_str());
  // With no saved folder, the start folder stays the working directory.
  if (!back.empty() && chdir(back.c_str()) != 0) fprintf(stderr, "tolv: cannot return to %s\n", back.c_str());
}

// --- demo manager ---

CDemoManager* CMainWindow::CreateDemoManager(const std::string& demoParts) {
  demo_ = std::make_unique<CDemoManager>(this);
  demo_->AttachPlayer(player_);
  demo_->SetDemoPartsDirectory(demoParts);
  // Screens added earlier get the hook here; AddScreen gives it to later ones.
  for (CScreen* screen : screens_)
    if (screen) screen->SetFrameHook(demo_.get());
  return demo_.get();
}

void CMainWindow::DestroyDemoManager() {
  if (!demo_) return;
  for (CScreen* screen : screens_)
    if (screen) screen->SetFrameHook(nullptr);
  // The manager is deleted before the teardown runs, so the resources outlive it; clearing
  // teardown_ makes a second call run nothing.
  demo_.reset();
  Step("demo manager gone");
  if (teardown_) teardown_();
  teardown_ = nullptr;
  Step("resources gone");
}

// --- timers ---

void CMainWindow::OnTimer(intptr_t id) {
  // Ids outside 1..Capacity are ignored.
  if (id >= 1 && id <= CTimerTable::Capacity) timers_.Tick(int32_t(id));
}

// --- screens ---

int32_t CMainWindow::AddScreen(CScreen* screen) {
  // A null screen or full slots: 0, and no slot is taken.
  if (!screen || screenCount_ >= ScreenSlots) return 0;
  screen->SetFrameHook(demo_.get());
  // Slots fill in order of adding, so the first screen added is slot 0.
  screens_[size_t(screenCount_++)] = screen;
  return 1;
}

CScreen* CMainWindow::Screen(int32_t slot) const {
  return slot >= 0 && slot < screenCount_ ? screens_[size_t(slot)] : nullptr;
}

int32_t CMainWindow::SwitchScreen(int32_t index, int32_t width, int32_t height, int32_t depth) {
  CScreen* next = Screen(index);
  // current_ and the open screen are left as they were.
  if (!next || !next->CanShow(width, height, depth)) return 0;
  if (CScreen* now = Screen(current_)) {
    // Only an open current screen is closed; if that close fails, nothing switches.
    if (now->IsOpen() && !now->Close()) return 0;
  }
  // current_ moves before Open, so a failed Open still leaves the new slot current.
  current_ = index;
  return next->Open(width, height, depth);
}

void CMainWindow::NextScreen() {
  const int32_t w = Frame.displayWidth, h = Frame.displayHeight, d = Frame.displayDepth;
  // With two slots, from slot 0 this tries slot 1; from slot 1, slot 2 is no slot, so it falls
  // back to 0. If slot 0 is current and slot 1 cannot show the size, slot 0 is closed and
  // reopened.
  if (!SwitchScreen(current_ + 1, w, h, d)) SwitchScreen(0, w, h, d);
}

int32_t CMainWindow::OpenCurrentScreen(int32_t width, int32_t height, int32_t depth) {
  CScreen* s = Screen(current_);
  return s ? s->Open(width, height, depth) : 0;
}

int32_t CMainWindow::CloseCurrentScreen() {
  CScreen* s = Screen(current_);
  return s ? s->Close() : 0;
}

int32_t CMainWindow::PresentCurrentScreen() {
  CScreen* s = Screen(current_);
  if (!s || !s->IsOpen()) return 0;
  // DrawsPointer, called during Present, sets the flag again if the skin drew a pointer this
  // frame.
  pointerDrawn_ = false;
  s->Present();
  // The cursor changes only on a change: shown and a pointer drawn (true == true) hides it; hidden
  // and none drawn (false == false) shows it.
  if (cursorShown_ == pointerDrawn_) {
    cursorShown_ = !pointerDrawn_;
    system_.ShowCursor(cursorShown_);
  }
  return 1;
}

intptr_t CMainWindow::FramePosition(intptr_t position) const {
  // Low word x, high word y, both signed; without an open screen they pass through in window
  // pixels.
  int32_t x = SignedLowWord(position), y = SignedHighWord(position);
  if (const CScreen* s = Screen(current_); s && s->IsOpen()) s->WindowToFrame(&x, &y);
  return PackWords(x, y);
}

void CMainWindow::SetScreenPalette(const uint8_t* palette) {
  if (CScreen* s = Screen(current_)) s->SetPalette(palette);
}

void CMainWindow::DeleteScreens() {
  for (int32_t i = 0; i < screenCount_; ++i) {
    CScreen*& s = screens_[size_t(i)];
    // After this every slot is null and current_ is -1, so Screen(current_) gives null and
    // present, close and palette calls do nothing.
    if (s->IsOpen()) s->Close();
    delete s;
    s = nullptr;
  }
  screenCount_ = 0;
  current_ = -1;
}

// --- files ---

void CMainWindow::CannotOpen(const char* path) {
  char text[1100];
  // A longer path is cut short to fit the buffer.
  snprintf(text, sizeof text, "cannot open %s", path);
  system_.MessageBox(text, Caption, true);
}

int32_t CMainWindow::OpenFile(const char* path) {
  if (!path) return 0;
  if (IsSkinName(path)) {
    // A skin needs the demo manager; without one it fails like a skin that does not load.
    if (!demo_ || !demo_->LoadSkin(path)) {
      CannotOpen(path);
      return 0;
    }
    const int32_t w = demo_->DisplayWidth(), h = demo_->DisplayHeight();
    // The new skin's size goes to slot 1, and the window is resized to it at its old position; the
    // switch's result does not change the 1 returned.
    SwitchScreen(1, w, h, Frame.displayDepth);
    system_.Raise();
    int32_t x = 0, y = 0, oldW = 0, oldH = 0;
    system_.GetWindowRect(&x, &y, &oldW, &oldH);
    system_.SetWindowRect(x, y, w, h);
    return 1;
  }
  // 1 means only that the request went to the player, not that the file loaded.
  player_.control->Open(OpenRequest::Named(path));
  return 1;
}

void CMainWindow::OpenDroppedFiles(const WindowMessage& drop) {
  // Only the first file of a drop opens.
  if (drop.files.empty()) return;
  const char* path = drop.files.front().c_str();
  if (IsSkinName(path)) {
    OpenFile(path);
    return;
  }
  // A file that does not load (a playlist, an archive, a text) leaves the
  // song that plays playing, and the status line says so as it does for
  // the file selector.
  if (!OpenChosenFile(player_, path) && demo_) demo_->ShowStatusMessage(LoadSongError);
}

// --- tray ---

void CMainWindow::HideToTray() {
  if (hidden_) return;
  system_.Show(false);
  // Without a tray the window hides all the same; the task hot key
  // brings it back.
  system_.AddTrayIcon(TrayCallbackMsg, "halvoran tol player");
  hidden_ = true;
}

int32_t CMainWindow::ShowFromTray() {
  if (!hidden_) return 0;
  system_.Show(true);
  // The answer is RemoveTrayIcon's, while hidden_ is cleared regardless.
  const int32_t removed = system_.RemoveTrayIcon();
  hidden_ = false;
  return removed;
}

void CMainWindow::OnTrayMessage(intptr_t lParam) {
  if (lParam == WM_LBUTTONUP) ShowFromTray();
  if (lParam == WM_RBUTTONUP) ShowTrayMenu();
}

void CMainWindow::ShowTrayMenu() {
  static const MenuItem Items[] = {{MenuBackToRealWindow, "&Back to real window"}, {MenuExit, "&Exit"}};
  // The chosen item comes back through WM_COMMAND to the menu cases above; 0 means nothing was
  // chosen.
  const int32_t command = system_.ShowPopupMenu(Items, 2);
  if (command) PostMessage(WM_COMMAND, command, 0);
}

// --- hot keys ---

void CMainWindow::RegisterHotKeys(int32_t first, int32_t end, int32_t setting) {
  for (int32_t i = first; i < end && i < HotKeyCount; ++i) {
    HotKeyEntry& k = hotKeys_[size_t(i)];
    // An entry without a name ends the loop; entries after it are not reached.
    if (!k.name || !k.name[0]) break;
    // Entries 0..3 get ids 4..7.
    k.id = uint16_t(i + 4);
    // Setting 2 drops the Alt the constructor gave each entry, leaving Ctrl alone.
    if (setting == 2) k.modifiers &= ~HotKeyAlt;
    // A key another program holds stays unregistered; nothing is shown.
    system_.RegisterHotKey(k.id, k.modifiers, k.vk);
  }
}

void CMainWindow::UnregisterHotKeys(int32_t first, int32_t end) {
  for (int32_t i = first; i < end && i < HotKeyCount; ++i) {
    HotKeyEntry& k = hotKeys_[size_t(i)];
    if (!k.name || !k.name[0]) break;
    // Only registered keys are unregistered; id 0 afterwards keeps OnHotKey from matching them.
    if (k.id) system_.UnregisterHotKey(k.id);
    k.id = 0;
  }
}

void CMainWindow::OnHotKey(intptr_t id) {
  const HotKeyEntry* entry = nullptr;
  for (const HotKeyEntry& k : hotKeys_)
    if (k.id && k.id == id) entry = &k;
  // The random option is taken on every hot-key message, even one whose id matches no entry.
  player_.control->TakeRandomOption();
  if (!entry) return;
  const KeyCommand command = HotKeyCommand(entry->vk);
  // The window's own commands run first; any other goes to the player with the window's handle.
  if (!RunWindowCommand(command)) RunPlayerCommand(command, *player_.control, intptr_t(system_.Handle()));
}

// --- IWindowHost ---

int32_t CMainWindow::PostMessage(int32_t message, intptr_t wParam, intptr_t lParam) {
  system_.PostMessage(message, wParam, lParam);
  return 1;
}

int32_t CMainWindow::MoveWindow(int32_t x, int32_t y, int32_t width, int32_t height, int32_t) {
  // The repaint argument is not passed on; the answer is always 1.
  system_.SetWindowRect(x, y, width, height);
  return 1;
}
