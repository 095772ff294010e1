/*
 * The SDL and X11 backend of the window system, which turns SDL events into Windows-style messages
 * on a queue that PeekMessage and GetMessage drain. The constructor sets videoUp_, and nearly
 * every method does nothing or fails while it is false. Other threads post through SDL user events
 * carrying heap blocks, and timers tick on SDL's timer thread into the same event type, filtered
 * by per-slot generation and pending flags. Hot keys are X11 key grabs on the root window,
 * reported back through SDL_SYSWMEVENT, so they need the window's X display. The tray icon and the
 * message boxes run outside SDL's event queue and reach the loop only by posting.
 */
#include "platform/window/SdlWindowSystem.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include "platform/sdl/SdlLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "WinNumbers.h"
#include "platform/keyboard/KeyCodes.h"
#include "platform/keyboard/KeyTable.h"
#include "platform/screen/SdlScreenOutput.h"
#include "platform/window/BoxProcess.h"

namespace {

// One slot per timer id. SDL's timer thread reads a slot while the window
// thread may stop it, so the slots live for the whole run.
struct TimerSlot {
  // The SDL timer id, 0 while stopped; StopTimer exchanges it to 0 so only one caller removes a
  // given timer.
  std::atomic<SDL_TimerID> sdl{0};
  // Bumped on every stop; a tick carries the generation it was pushed under, and Translate drops
  // it when the two differ.
  std::atomic<uint32_t> generation{0};
  // 1 while a tick waits in the event queue, so a busy window thread receives at most one tick per
  // slot at a time.
  std::atomic<int32_t> pending{0};
  // A copy of the registered event type, so the timer thread reads it without touching the window
  // system.
  std::atomic<uint32_t> userEvent{0};
  int32_t id = 0;
};
// Timer ids 1 to 64 index Timers directly, and slot 0 is never used, hence the extra element.
constexpr int32_t TimerSlots = 64;
TimerSlot Timers[TimerSlots + 1];

// User event codes: a posted message, or a timer tick.
constexpr int32_t CodePosted = 1, CodeTimer = 2;

// Runs on SDL's timer thread, and returning interval keeps the timer periodic. The
// compare-exchange from 0 to 1 pushes a tick only when none is pending: a 10 ms timer while the
// window thread is busy for 50 ms yields one WM_TIMER, not five.
uint32_t TimerTick(uint32_t interval, void* param) {
  TimerSlot& slot = *static_cast<TimerSlot*>(param);
  int32_t idle = 0;
  if (slot.pending.compare_exchange_strong(idle, 1)) {
    SDL_Event e{};
    e.type = slot.userEvent.load();
    e.user.code = CodeTimer;
    e.user.data1 = reinterpret_cast<void*>(intptr_t(slot.id));
    e.user.data2 = reinterpret_cast<void*>(uintptr_t(slot.generation.load()));
    // PushEvent returns 1 on success; on any other result the pending flag is reset so the next
    // interval tries again.
    if (Sdl().PushEvent(&e) != 1) slot.pending.store(0);
  }
  return interval;
}

// X11 reports a refused grab asynchronously: collected here while grabbing.
bool GrabRefused = false;
// Installed only around the grab in RegisterHotKey; BadAccess is the error X reports when another
// client already holds the key combination.
int RecordGrabError(Display*, XErrorEvent* error) {
  if (error->error_code == BadAccess) GrabRefused = true;
  return 0;
}

// Null when there is no window, the WM info cannot be read, or the driver is not X11; hot keys are
// then refused and the pointer comes from SDL.
Display* X11Display(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !Sdl().GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

// The four hot keys' virtual keys as X key symbols.
KeySym HotKeySym(uint32_t vk) {
  // Any other virtual key maps to NoSymbol, which RegisterHotKey refuses.
  switch (vk) {
    case VK_OEM_PERIOD:
      return XK_period;
    case VK_OEM_2:
      return XK_slash;
    case VK_OEM_102:
      return XK_less;
    case VK_OEM_1:
      return XK_semicolon;
  }
  return NoSymbol;
}

// SDL's video drivers that show nothing: where it finds no display it
// falls back on the first, and the player would run unseen until killed.
bool ShowsNothing(const char* driver) {
  // A null driver name matches none of these and counts as showing something.
  for (const char* name : {"offscreen", "dummy", "evdev"})
    if (driver && std::strcmp(driver, name) == 0) return true;
  return false;
}

// Caps Lock and Num Lock must not change whether a hot key counts.
constexpr unsigned LockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

}  // namespace

// When video cannot start, or SDL has fallen back on a driver that shows nothing, videoUp_ stays
// false and the rest of the setup is skipped.
SdlWindowSystem::SdlWindowSystem() {
  videoUp_ = Sdl().InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) == 0;
  if (!videoUp_) {
    fprintf(stderr, "tolv: no display: %s\n", Sdl().GetError());
    return;
  }
  // A driver named in SDL_VIDEODRIVER is the user's choice, seen or not.
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  const char* driver = Sdl().GetCurrentVideoDriver();
  // With SDL_VIDEODRIVER unset and "dummy" chosen by SDL, the run is refused; with
  // SDL_VIDEODRIVER=dummy it goes on.
  if ((!chosen || !*chosen) && ShowsNothing(driver)) {
    fprintf(stderr,
            "tolv: no display: SDL found none to open a window on and chose its \"%s\" driver, which shows "
            "nothing (set SDL_VIDEODRIVER=%s to run so anyway)\n",
            driver, driver);
    videoUp_ = false;
    return;
  }
  // One registered event type serves both posted messages and timer ticks, told apart by user.code
  // (CodePosted or CodeTimer).
  userEvent_ = Sdl().RegisterEvents(1);
  Sdl().EventState(SDL_DROPFILE, SDL_ENABLE);
  Sdl().EventState(SDL_DROPBEGIN, SDL_ENABLE);
  Sdl().EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
  // System WM events carry the raw X key presses that HotKeyEvent matches against the grabs.
  Sdl().EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

// The tray goes first because its click callback posts through this object. Timers are stopped so
// no tick fires afterwards. Hot keys are ungrabbed while window_ still exists, since
// UnregisterHotKey finds the X display through it and without it only drops the record.
SdlWindowSystem::~SdlWindowSystem() {
  tray_.reset();
  for (int32_t id = 1; id <= TimerSlots; ++id) StopTimer(id);
  while (!hotKeys_.empty()) UnregisterHotKey(hotKeys_.back().id);
  DestroyMainWindow();
  // The video subsystem stays up to the end: quitting it unloads the
  // libraries SDL opened for it, whose records then read as leaks.
}

bool SdlWindowSystem::CreateMainWindow(const char* title, int32_t width, int32_t height) {
  // Only one window at a time: a second call fails until DestroyMainWindow.
  if (!videoUp_ || window_) return false;
  // Created hidden at 0,0; it appears only through Show.
  window_ = Sdl().CreateWindow(title, 0, 0, width, height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (!window_) {
    fprintf(stderr, "tolv: cannot create the window: %s\n", Sdl().GetError());
    return false;
  }
  // A screen opened before the window shows from now on.
  fullOutput_.Attach(std::make_unique<SdlFullScreenOutput>(window_));
  windowOutput_.Attach(std::make_unique<SdlScreenOutput>(window_));
  return true;
}

void SdlWindowSystem::DestroyMainWindow() {
  // The outputs are detached before the window they draw into is destroyed, and WM_DESTROY is
  // queued so the message loop learns the window is gone.
  if (!window_) return;
  fullOutput_.Detach();
  windowOutput_.Detach();
  Sdl().DestroyWindow(window_);
  window_ = nullptr;
  Queue(WM_DESTROY, 0, 0);
}

void SdlWindowSystem::Show(bool shown) {
  if (!window_) return;
  if (shown) {
    Sdl().ShowWindow(window_);
    // Showing also raises the window and takes input focus.
    Raise();
  } else {
    Sdl().HideWindow(window_);
  }
}

void SdlWindowSystem::Raise() {
  if (!window_) return;
  Sdl().RaiseWindow(window_);
  Sdl().SetWindowInputFocus(window_);
}

void SdlWindowSystem::GetWindowRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  int xx = 0, yy = 0, w = 0, h = 0;
  // Without a window all four values are reported as 0.
  if (window_) {
    Sdl().GetWindowPosition(window_, &xx, &yy);
    Sdl().GetWindowSize(window_, &w, &h);
  }
  *x = xx, *y = yy, *width = w, *height = h;
}

void SdlWindowSystem::SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!window_) return;
  Sdl().SetWindowPosition(window_, x, y);
  Sdl().SetWindowSize(window_, width, height);
}

void SdlWindowSystem::SetIcon(const uint32_t* argb, int32_t width, int32_t height) {
  if (!window_ || !argb || width <= 0 || height <= 0) return;
  // Kept so a tray icon started later with AddTrayIcon shows the same picture.
  trayIcon_ = StatusNotifierItem::IconFromArgb(argb, width, height);  // the tray shows the same
  // SDL copies the pixels into the window's _NET_WM_ICON.
  SDL_Surface* icon = Sdl().CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32,
                                                           width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  Sdl().SetWindowIcon(window_, icon);
  Sdl().FreeSurface(icon);
}

IScreenOutput* SdlWindowSystem::WindowOutput() { return &windowOutput_; }
IScreenOutput* SdlWindowSystem::FullScreenOutput() { return &fullOutput_; }

bool SdlWindowSystem::GetCursorPos(int32_t* x, int32_t* y) {
  // Fails only while video is down; without an X11 window it falls back on SDL's global mouse
  // state.
  if (!videoUp_) return false;
  int xx = 0, yy = 0;
  // Asked of the X server: SDL keeps the position it read last until
  // XInput2 reports raw motion, which a warped pointer (xdotool, a remote
  // desktop) never sends, and a window dragged by it would stay behind.
  if (Display* display = X11Display(window_)) {
    Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned mask = 0;
    // The root-relative position is the screen position; the child and window-relative outputs are
    // not used.
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &xx, &yy, &wx, &wy, &mask);
  } else {
    Sdl().GetGlobalMouseState(&xx, &yy);
  }
  *x = xx, *y = yy;
  return true;
}

void SdlWindowSystem::ShowCursor(bool shown) {
  if (videoUp_) Sdl().ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

// Appends straight to queue_; messages from other threads come in through PostMessage's SDL event
// instead.
void SdlWindowSystem::Queue(int32_t message, intptr_t wParam, intptr_t lParam) {
  WindowMessage m;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  queue_.push_back(std::move(m));
}

bool SdlWindowSystem::PeekMessage() {
  // A pending quit counts as a message so the loop goes on to GetMessage, which reports it.
  // Translation stops once one message is queued, and later events stay in SDL.
  if (!queue_.empty() || quit_) return true;
  if (!videoUp_) return false;
  SDL_Event e;
  while (queue_.empty() && Sdl().PollEvent(&e)) Translate(e);
  return !queue_.empty();
}

bool SdlWindowSystem::GetMessage(WindowMessage& out, int32_t* code) {
  // Quit is checked only when the queue is empty, so queued messages come first: after
  // PostQuitMessage(3) with two messages queued, two calls return true and the third returns false
  // with code 3.
  while (queue_.empty()) {
    if (quit_ || !videoUp_) {
      if (code) *code = quitCode_;
      return false;
    }
    SDL_Event e;
    // A failed WaitEvent simply goes round the loop again.
    if (Sdl().WaitEvent(&e)) Translate(e);
  }
  out = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

void SdlWindowSystem::PostMessage(int32_t message, intptr_t wParam, intptr_t lParam) {
  if (!videoUp_) return;
  // The user event carries the message; its parameters ride in a block the
  // window thread frees when it takes it.
  auto* m = new WindowMessage{message, wParam, lParam, {}};
  SDL_Event e{};
  e.type = userEvent_;
  e.user.code = CodePosted;
  e.user.data1 = m;
  if (Sdl().PushEvent(&e) != 1) delete m;
}

void SdlWindowSystem::PostQuitMessage(int32_t code) {
  quit_ = true;
  quitCode_ = code;
}

bool SdlWindowSystem::StartTimer(int32_t id, int32_t ms) {
  // Restarting an id stops it first, so ticks from the old run are dropped by their generation.
  // Requests below 1 ms run at 1 ms, so 0 becomes 1.
  if (!videoUp_ || id < 1 || id > TimerSlots) return false;
  StopTimer(id);
  TimerSlot& slot = Timers[id];
  slot.id = id;
  slot.userEvent.store(userEvent_);
  slot.pending.store(0);
  const SDL_TimerID t = Sdl().AddTimer(uint32_t(ms < 1 ? 1 : ms), TimerTick, &slot);
  slot.sdl.store(t);
  // False when SDL could not add the timer; slot.sdl is then 0.
  return t != 0;
}

void SdlWindowSystem::StopTimer(int32_t id) {
  if (id < 1 || id > TimerSlots) return;
  TimerSlot& slot = Timers[id];
  const SDL_TimerID t = slot.sdl.exchange(0);
  if (t) Sdl().RemoveTimer(t);
  // A tick already queued carries the old generation and is dropped.
  slot.generation.fetch_add(1);
  slot.pending.store(0);
}

// Builds the MK_ flags of a mouse message from SDL's button mask and the current Shift and Ctrl
// state.
intptr_t SdlWindowSystem::MouseKeys(uint32_t buttons) const {
  intptr_t keys = 0;
  if (buttons & SDL_BUTTON_LMASK) keys |= MK_LBUTTON;
  if (buttons & SDL_BUTTON_RMASK) keys |= MK_RBUTTON;
  if (buttons & SDL_BUTTON_MMASK) keys |= MK_MBUTTON;
  const SDL_Keymod mod = Sdl().GetModState();
  if (mod & KMOD_SHIFT) keys |= MK_SHIFT;
  if (mod & KMOD_CTRL) keys |= MK_CONTROL;
  return keys;
}

// SDL scancodes go through KeyByUsage to a virtual key, and keys it does not know are dropped. The
// key table is updated before the message is queued, so a handler reading it sees the new state. A
// repeat sets the previous-state bit in KeyData.
void SdlWindowSystem::Key(const SDL_Event& event) {
  const bool up = event.type == SDL_KEYUP;
  const bool numLock = (Sdl().GetModState() & KMOD_NUM) != 0;
  const VirtualKey* key = KeyByUsage(int32_t(event.key.keysym.scancode), numLock);
  if (!key) return;
  const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
  const bool wasDown = event.key.repeat != 0;
  SetKeyDown(key->vk, !up);
  // Left and right keys also count under their own numbers.
  const int32_t usage = int32_t(event.key.keysym.scancode);
  if (usage == SDL_SCANCODE_LSHIFT) SetKeyDown(VK_LSHIFT, !up);
  if (usage == SDL_SCANCODE_RSHIFT) SetKeyDown(VK_RSHIFT, !up);
  if (usage == SDL_SCANCODE_LCTRL) SetKeyDown(VK_LCONTROL, !up);
  if (usage == SDL_SCANCODE_RCTRL) SetKeyDown(VK_RCONTROL, !up);
  if (usage == SDL_SCANCODE_LALT) SetKeyDown(VK_LMENU, !up);
  if (usage == SDL_SCANCODE_RALT) SetKeyDown(VK_RMENU, !up);
  // The toggle states of Num Lock and Caps Lock are refreshed from SDL's modifier state on every
  // key event.
  SetKeyToggled(VK_NUMLOCK, numLock);
  SetKeyToggled(VK_CAPITAL, (Sdl().GetModState() & KMOD_CAPS) != 0);
  const bool system = IsSystemKey(key->vk, alt);
  const int32_t message = up ? (system ? WM_SYSKEYUP : WM_KEYUP) : (system ? WM_SYSKEYDOWN : WM_KEYDOWN);
  Queue(message, key->vk, KeyData(*key, up, wasDown, alt));
}

void SdlWindowSystem::Translate(const SDL_Event& e) {
  // Tested before the switch because the registered event type is a runtime value, not a case
  // label.
  if (e.type == userEvent_) {
    if (e.user.code == CodePosted) {
      // The unique_ptr frees the block once its contents have been moved into the queue.
      std::unique_ptr<WindowMessage> m(static_cast<WindowMessage*>(e.user.data1));
      queue_.push_back(std::move(*m));
    } else if (e.user.code == CodeTimer) {
      const intptr_t id = reinterpret_cast<intptr_t>(e.user.data1);
      if (id < 1 || id > TimerSlots) return;
      TimerSlot& slot = Timers[id];
      // A mismatch means the timer was stopped or restarted after this tick was pushed.
      if (uint32_t(reinterpret_cast<uintptr_t>(e.user.data2)) != slot.generation.load()) return;
      slot.pending.store(0);
      // Clearing pending first lets the next tick be pushed; a timer stopped meanwhile yields no
      // message.
      if (slot.sdl.load()) Queue(WM_TIMER, id, 0);
    }
    return;
  }
  switch (e.type) {
    case SDL_SYSWMEVENT:
      HotKeyEvent(e);
      break;
    case SDL_QUIT:
      Queue(WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          Queue(WM_CLOSE, 0, 0);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          Queue(WM_ACTIVATEAPP, 1, 0);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          Queue(WM_ACTIVATEAPP, 0, 0);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          Queue(WM_PAINT, 0, 0);
          break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      Key(e);
      break;
    case SDL_MOUSEMOTION:
      Queue(WM_MOUSEMOVE, MouseKeys(e.motion.state),
            intptr_t((e.motion.x & 0xFFFF) | (e.motion.y & 0xFFFF) << 16));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Single clicks only: the window class takes no double clicks.
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      int32_t message = 0;
      // Only left and right buttons make messages; the middle and other buttons are ignored.
      if (e.button.button == SDL_BUTTON_LEFT) message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      if (e.button.button == SDL_BUTTON_RIGHT) message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      if (message)
        Queue(message, MouseKeys(Sdl().GetMouseState(nullptr, nullptr)),
              intptr_t((e.button.x & 0xFFFF) | (e.button.y & 0xFFFF) << 16));
      break;
    }
    case SDL_DROPBEGIN:
      // Files arriving between begin and complete gather in drop_ and leave as one WM_DROPFILES.
      dropping_ = true;
      drop_.clear();
      break;
    case SDL_DROPFILE:
      if (e.drop.file) {
        drop_.emplace_back(e.drop.file);
        // SDL allocates the name; it is freed once copied into drop_.
        Sdl().free(e.drop.file);
      }
      // A drop without a begin (older desktops) is one file.
      if (!dropping_) {
        WindowMessage m;
        m.message = WM_DROPFILES;
        m.files.swap(drop_);
        queue_.push_back(std::move(m));
      }
      break;
    case SDL_DROPCOMPLETE:
      // A complete with no files queues nothing.
      if (dropping_ && !drop_.empty()) {
        WindowMessage m;
        m.message = WM_DROPFILES;
        m.files.swap(drop_);
        queue_.push_back(std::move(m));
      }
      dropping_ = false;
      break;
    case SDL_DROPTEXT:
      // Dropped text is freed and ignored.
      if (e.drop.file) Sdl().free(e.drop.file);
      break;
  }
}

bool SdlWindowSystem::RegisterHotKey(int32_t id, uint32_t modifiers, uint32_t vk) {
  Display* display = X11Display(window_);
  const KeySym sym = HotKeySym(vk);
  if (!display || sym == NoSymbol) return false;
  const KeyCode code = XKeysymToKeycode(display, sym);
  if (!code) return false;
  unsigned mods = 0;
  // Bit 1 of modifiers means Alt and bit 2 means Ctrl; other bits are ignored.
  if (modifiers & 1) mods |= Mod1Mask;     // Alt
  if (modifiers & 2) mods |= ControlMask;  // Ctrl
  // Registering an id again releases its old grab first.
  UnregisterHotKey(id);
  const Window root = DefaultRootWindow(display);
  // Syncing before clearing GrabRefused keeps earlier errors out of the handler; the second sync
  // makes the grab errors arrive while it is installed.
  XSync(display, False);
  GrabRefused = false;
  auto* previous = XSetErrorHandler(RecordGrabError);
  for (unsigned lock : LockVariants)
    XGrabKey(display, code, mods | lock, root, False, GrabModeAsync, GrabModeAsync);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (GrabRefused) {
    // Another program holds the key: it stays unregistered.
    for (unsigned lock : LockVariants) XUngrabKey(display, code, mods | lock, root);
    XSync(display, False);
    return false;
  }
  // Stores the keycode and X modifier mask exactly as HotKeyEvent compares them.
  hotKeys_.push_back({id, code, mods});
  return true;
}

void SdlWindowSystem::UnregisterHotKey(int32_t id) {
  Display* display = X11Display(window_);
  for (size_t i = 0; i < hotKeys_.size(); ++i) {
    if (hotKeys_[i].id != id) continue;
    if (display) {
      for (unsigned lock : LockVariants)
        XUngrabKey(display, hotKeys_[i].keycode, hotKeys_[i].modifiers | lock, DefaultRootWindow(display));
      XFlush(display);
    }
    // Only the first entry with this id is removed; RegisterHotKey's own unregister keeps ids
    // unique.
    hotKeys_.erase(hotKeys_.begin() + long(i));
    return;
  }
}

void SdlWindowSystem::HotKeyEvent(const SDL_Event& e) {
  const SDL_SysWMmsg* msg = e.syswm.msg;
  if (!msg || msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = msg->msg.x11.event;
  if (x.type != KeyPress) return;
  // Lock bits are stripped and only Alt, Ctrl and Shift are compared, so Ctrl+Shift+period does
  // not match a hot key registered as Ctrl+period.
  const unsigned state = x.xkey.state & ~(LockMask | Mod2Mask);
  for (const HotKey& k : hotKeys_)
    if (k.keycode == x.xkey.keycode && (state & (Mod1Mask | ControlMask | ShiftMask)) == k.modifiers)
      Queue(WM_HOTKEY, k.id, 0);
}

bool SdlWindowSystem::AddTrayIcon(int32_t message, const char* tip) {
  // One tray icon at a time, and only with video up.
  if (tray_ || !videoUp_) return false;
  std::string why;
  // The bus thread only posts: the click reaches the window thread as a
  // message like any other.
  tray_ = StatusNotifierItem::Start(
      ShiftJisToUtf8(tip ? tip : ""), [this, message](int32_t lParam) { PostMessage(message, 0, lParam); },
      {}, &why, trayIcon_);
  if (!tray_) fprintf(stderr, "tolv: no tray icon: %s\n", why.c_str());
  return tray_ != nullptr;
}

bool SdlWindowSystem::RemoveTrayIcon() {
  if (!tray_) return false;
  tray_.reset();
  return true;
}

// No real menu: each item with both a command and a text becomes a message box button whose id is
// the command. "&Quit" is shown as "Quit", and the chosen command is returned, or 0.
int32_t SdlWindowSystem::ShowPopupMenu(const MenuItem* items, int32_t count) {
  // Menu texts mark their access key with '&'; a button shows none.
  std::vector<std::string> texts;
  std::vector<int32_t> commands;
  for (int32_t i = 0; i < count; ++i) {
    if (!items[i].command || !items[i].text) continue;
    std::string t;
    for (const char* p = items[i].text; *p; ++p)
      if (*p != '&') t += *p;
    texts.push_back(t);
    commands.push_back(items[i].command);
  }
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (size_t i = 0; i < texts.size(); ++i) buttons.push_back({0, commands[i], texts[i].c_str()});
  const SDL_MessageBoxData data{SDL_MESSAGEBOX_INFORMATION, window_,        "tolv", "halvoran tol player",
                                int(buttons.size()),        buttons.data(), nullptr};
  // No button answers Esc or closing: that chooses nothing.
  return RunBox(
      [&] {
        int chosen = -1;
        // A failed box or a negative choice both give 0.
        return Sdl().ShowMessageBox(&data, &chosen) != 0 || chosen < 0 ? 0 : chosen;
      },
      0);
}

void SdlWindowSystem::MessageBox(const char* text, const char* caption, bool error) {
  // The text always goes to stderr, even with no display; the box appears only while video is up.
  const std::string t = ShiftJisToUtf8(text), c = ShiftJisToUtf8(caption);
  fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
  if (!videoUp_) return;
  RunBox(
      [&] {
        return Sdl().ShowSimpleMessageBox(error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION,
                                          c.c_str(), t.c_str(), window_);
      },
      -1);
}

void SdlWindowSystem::EndBoxes() { EndRunningBoxes(); }

void SdlWindowSystem::RaiseProcessPriority() {
  // Best effort: without the right to raise it, the priority stays.
  (void)setpriority(PRIO_PROCESS, 0, -5);
}

void SdlWindowSystem::LowerWindowThreadPriority() {
  (void)setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 19);
}
