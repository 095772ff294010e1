/*
 * Stands in for the window system with no display, driven by a line script. Posted messages wait
 * in a queue guarded by lock_. Advance fires due timers, then runs script lines only while the
 * queue is empty, no quit is asked and no wait is pending, so the messages of one line are all
 * taken before the next line runs. Waits count frames shown through either Output, audio seconds
 * or idleness reported by the probe. The script's end, a bad line or a stalled wait posts
 * WM_CLOSE; a failure also keeps status 2.
 */
#include "platform/window/HeadlessWindowSystem.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "WinNumbers.h"
#include "platform/keyboard/KeyCodes.h"
#include "platform/keyboard/KeyTable.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
// A frames, audio or idle wait whose count has not risen for this long fails the script.
constexpr auto NoProgressLimit = std::chrono::seconds(30);
// 1 << 20 bytes; a larger file is refused before it is read.
constexpr off_t ScriptLimit = 1 << 20;

// Words of a line; "..." keeps blanks inside one word.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    std::string word;
    // A quote with no closing quote takes the rest of the line as one word: `drop "a b" c` gives
    // drop, a b, c, and `""` gives an empty word.
    if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      word = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? line.size() : end + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    words.push_back(word);
  }
  return words;
}

bool ToInt(const std::string& text, int32_t* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The whole text must be a number from -32768 to 2^30. An empty text or trailing characters
  // answer false and leave *out as it was.
  if (text.empty() || *end || v < -32768 || v > 1 << 30) return false;
  *out = int32_t(v);
  return true;
}

}  // namespace

void HeadlessWindowSystem::Output::Show(const uint8_t* pixels, const int32_t* rows) {
  MemoryScreenOutput::Show(pixels, rows);
  // One count for both outputs; the screenshot command compares lastShow to pick the output that
  // drew last.
  lastShow = ++owner_.shows_;
}

HeadlessWindowSystem::HeadlessWindowSystem(const std::string& scriptPath) {
  // With no path the script is empty: once the window exists, Advance finds no line and posts
  // WM_CLOSE.
  if (scriptPath.empty()) return;
  struct stat st {};
  if (::stat(scriptPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > ScriptLimit) {
    Fail(scriptPath + ": not a readable script of at most 1 MB");
    return;
  }
  std::ifstream in(scriptPath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    Fail(scriptPath + ": cannot be read");
    return;
  }
  LoadScript(text.str());
}

std::unique_ptr<HeadlessWindowSystem> HeadlessWindowSystem::FromText(const std::string& text) {
  std::unique_ptr<HeadlessWindowSystem> system(new HeadlessWindowSystem());
  system->LoadScript(text);
  return system;
}

HeadlessWindowSystem::~HeadlessWindowSystem() = default;

void HeadlessWindowSystem::LoadScript(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines_.push_back(line);
}

bool HeadlessWindowSystem::CreateMainWindow(const char*, int32_t width, int32_t height) {
  created_ = true;
  x_ = y_ = 0;
  width_ = width;
  height_ = height;
  return true;
}

void HeadlessWindowSystem::DestroyMainWindow() {
  if (!created_) return;
  created_ = false;
  shown_ = false;
  PostMessage(WM_DESTROY, 0, 0);
}

void HeadlessWindowSystem::Show(bool shown) {
  // Only the change from hidden to shown posts, and only for a created window; shown_ cannot be
  // true without one.
  if (shown && !shown_ && created_) {
    // A shown window is the active one and is painted.
    PostMessage(WM_ACTIVATEAPP, 1, 0);
    PostMessage(WM_PAINT, 0, 0);
  }
  shown_ = shown && created_;
}

void HeadlessWindowSystem::GetWindowRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  *x = x_, *y = y_, *width = width_, *height = height_;
}

void HeadlessWindowSystem::SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  x_ = x, y_ = y, width_ = width, height_ = height;
}

void HeadlessWindowSystem::SetIcon(const uint32_t* argb, int32_t width, int32_t height) {
  if (!created_ || !argb || width <= 0 || height <= 0) return;
  iconWidth_ = width;
  icon_.assign(argb, argb + size_t(width) * size_t(height));
}

bool HeadlessWindowSystem::GetCursorPos(int32_t* x, int32_t* y) {
  // A negative x answers false. Otherwise the screen position is the window's origin plus the
  // script's cursor.
  if (cursorX_ < 0) return false;
  *x = x_ + cursorX_;
  *y = y_ + cursorY_;
  return true;
}

void HeadlessWindowSystem::Push(Queued item) {
  std::lock_guard<std::mutex> hold(lock_);
  queue_.push_back(std::move(item));
}

void HeadlessWindowSystem::PostMessage(int32_t message, intptr_t wParam, intptr_t lParam) {
  Queued q;
  q.message.message = message;
  q.message.wParam = wParam;
  q.message.lParam = lParam;
  Push(std::move(q));
}

void HeadlessWindowSystem::PostQuitMessage(int32_t code) {
  std::lock_guard<std::mutex> hold(lock_);
  quit_ = true;
  quitCode_ = code;
}

bool HeadlessWindowSystem::StartTimer(int32_t id, int32_t ms) {
  // Starting an id again replaces its timer and drops any of its WM_TIMER messages still queued.
  // An interval below 1 ms is raised to 1.
  StopTimer(id);
  if (ms < 1) ms = 1;
  timers_.push_back(Timer{id, ms, SteadyClock::now() + std::chrono::milliseconds(ms), false});
  return true;
}

void HeadlessWindowSystem::StopTimer(int32_t id) {
  for (size_t i = 0; i < timers_.size(); ++i) {
    if (timers_[i].id == id) {
      timers_.erase(timers_.begin() + long(i));
      break;
    }
  }
  std::lock_guard<std::mutex> hold(lock_);
  for (auto it = queue_.begin(); it != queue_.end();) {
    it = it->message.message == WM_TIMER && it->message.wParam == id ? queue_.erase(it) : it + 1;
  }
}

// Advance runs first, so due timers and waiting script lines can post before the queue is looked
// at.
bool HeadlessWindowSystem::PeekMessage() {
  Advance();
  std::lock_guard<std::mutex> hold(lock_);
  return quit_ || !queue_.empty();
}

bool HeadlessWindowSystem::GetMessage(WindowMessage& out, int32_t* code) {
  // With nothing queued this polls every 1 ms. A quit is reported only once the queue is empty, so
  // messages posted before it are all delivered.
  for (;;) {
    Advance();
    Queued item;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!queue_.empty()) {
        item = std::move(queue_.front());
        queue_.pop_front();
      } else if (quit_) {
        if (code) *code = quitCode_;
        return false;
      } else {
        item.message.message = -1;
      }
    }
    if (item.message.message < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    // Clearing pending lets Advance post this timer again.
    if (item.message.message == WM_TIMER) {
      for (Timer& t : timers_)
        if (t.id == item.message.wParam) t.pending = false;
    }
    // The key table changes as the message is taken, matching the earlier state PushKey used for
    // its data word.
    if (item.key >= 0) SetKeyDown(item.key, item.down);
    out = std::move(item.message);
    return true;
  }
}

void HeadlessWindowSystem::Advance() {
  const auto now = SteadyClock::now();
  // A timer that fell behind posts one message and is rescheduled from now, with no catching up.
  // For example, a 10 ms timer checked 35 ms late posts once and is next due 10 ms later. Pending
  // keeps at most one of its messages in the queue.
  for (Timer& t : timers_) {
    if (now < t.due) continue;
    t.due = now + std::chrono::milliseconds(t.ms);
    if (t.pending) continue;
    t.pending = true;
    PostMessage(WM_TIMER, t.id, 0);
  }
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!queue_.empty() || quit_) return;
    }
    // Nothing runs after the script ended or failed, or before the window is created.
    if (ended_ || !created_) return;
    if (wait_ != Wait::None && !WaitDone()) return;
    if (next_ >= lines_.size()) {
      ended_ = true;
      PostMessage(WM_CLOSE, 0, 0);
      return;
    }
    const size_t number = next_ + 1;
    const std::string line = lines_[next_++];
    if (!RunLine(line)) {
      // Lines are numbered from 1.
      Fail("script line " + std::to_string(number) + ": cannot run \"" + line + "\"");
      return;
    }
  }
}

bool HeadlessWindowSystem::WaitDone() {
  // RunLine starts waitSeen_ at -1, so the first check always counts as progress. An idle wait
  // keeps seen at 0 and therefore fails 30 s after that first check if the probe never reports
  // idle.
  double seen = 0;
  bool done = false;
  switch (wait_) {
    case Wait::Frames:
      seen = double(shows_);
      done = seen >= waitTarget_;
      break;
    case Wait::Audio:
      seen = probe_ ? probe_->AudioSeconds() : 0;
      done = seen >= waitTarget_;
      break;
    case Wait::Idle:
      done = !probe_ || probe_->Idle();
      break;
    case Wait::None:
      return true;
  }
  const auto now = SteadyClock::now();
  if (done) {
    wait_ = Wait::None;
    return true;
  }
  if (seen > waitSeen_) {
    waitSeen_ = seen;
    waitProgress_ = now;
  } else if (now - waitProgress_ > NoProgressLimit) {
    // next_ was already moved past the wait's line, so it is that line's 1-based number.
    Fail("script line " + std::to_string(next_) + ": no progress for 30 s");
  }
  return false;
}

void HeadlessWindowSystem::Fail(const std::string& why) {
  fprintf(stderr, "tolv: %s\n", why.c_str());
  // Clearing the wait lets Advance reach the ended_ check and stop running lines.
  failure_ = 2;
  ended_ = true;
  wait_ = Wait::None;
  PostMessage(WM_CLOSE, 0, 0);
}

void HeadlessWindowSystem::PushKey(int32_t vk, bool down) {
  const VirtualKey* key = KeyByVk(vk);
  if (!key) return;
  // Alt counts as held when the table has it down or when this is Alt itself going down.
  const bool alt = (KeyTableState(VK_MENU) & KeyStateDown) || (vk == VK_MENU && down);
  // The script's own key state: what the table will hold when this
  // message is taken.
  const bool wasDown = KeyTableState(vk) & KeyStateDown;
  Queued q;
  const bool system = IsSystemKey(vk, alt);
  q.message.message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  q.message.wParam = vk;
  q.message.lParam = KeyData(*key, !down, wasDown, alt);
  q.key = vk;
  q.down = down;
  Push(std::move(q));
}

intptr_t HeadlessWindowSystem::MouseKeys() const {
  intptr_t keys = 0;
  if (leftDown_) keys |= MK_LBUTTON;
  if (rightDown_) keys |= MK_RBUTTON;
  if (KeyTableState(VK_SHIFT) & KeyStateDown) keys |= MK_SHIFT;
  if (KeyTableState(VK_CONTROL) & KeyStateDown) keys |= MK_CONTROL;
  return keys;
}

void HeadlessWindowSystem::PushMouse(int32_t message) {
  // x goes in the low 16 bits and y in the high 16, each cut to 16 bits: x = -1 gives 0xFFFF.
  PostMessage(message, MouseKeys(), intptr_t((cursorX_ & 0xFFFF) | (cursorY_ & 0xFFFF) << 16));
}

int32_t HeadlessWindowSystem::HotKeyIdFor(uint32_t vk) const {
  for (const auto& [id, key] : hotKeys_)
    if (key == vk) return id;
  return 0;
}

bool HeadlessWindowSystem::RunLine(const std::string& line) {
  const size_t hash = line.find('#');
  // A '#' anywhere, even inside quotes, ends the line's words.
  const std::vector<std::string> w = Words(hash == std::string::npos ? line : line.substr(0, hash));
  if (w.empty()) return true;
  const std::string& c = w[0];
  const size_t n = w.size();
  if (c == "drop" && n >= 2) {
    Queued q;
    q.message.message = WM_DROPFILES;
    q.message.files.assign(w.begin() + 1, w.end());
    Push(std::move(q));
    return true;
  }
  if (c == "key" && n == 2) {
    std::vector<int32_t> mods;
    std::string rest = w[1];
    for (;;) {
      const size_t plus = rest.find('+');
      // "ctrl+shift+a" gives the modifiers ctrl and shift and the key a. A '+' at the end, as in
      // "ctrl+", stops the split, and the whole rest is looked up as a key name.
      if (plus == std::string::npos || plus + 1 >= rest.size()) break;
      const std::string mod = rest.substr(0, plus);
      if (strcasecmp(mod.c_str(), "ctrl") == 0) {
        mods.push_back(VK_CONTROL);
      } else if (strcasecmp(mod.c_str(), "alt") == 0) {
        mods.push_back(VK_MENU);
      } else if (strcasecmp(mod.c_str(), "shift") == 0) {
        mods.push_back(VK_SHIFT);
      } else {
        return false;
      }
      rest = rest.substr(plus + 1);
    }
    const VirtualKey* key = KeyByName(rest.c_str());
    if (!key) return false;
    // Key state advances as the messages are taken; the data words are
    // made from the state the script has pushed so far.
    for (int32_t m : mods) {
      PushKey(m, true);
      SetKeyDown(m, true);
    }
    PushKey(key->vk, true);
    SetKeyDown(key->vk, true);
    PushKey(key->vk, false);
    SetKeyDown(key->vk, false);
    // Modifiers are released in the reverse of their press order.
    for (auto it = mods.rbegin(); it != mods.rend(); ++it) {
      PushKey(*it, false);
      SetKeyDown(*it, false);
    }
    return true;
  }
  if ((c == "keydown" || c == "keyup") && n == 2) {
    const VirtualKey* key = KeyByName(w[1].c_str());
    if (!key) return false;
    PushKey(key->vk, c == "keydown");
    SetKeyDown(key->vk, c == "keydown");
    return true;
  }
  if (c == "move" && n == 3) {
    if (!ToInt(w[1], &cursorX_) || !ToInt(w[2], &cursorY_)) return false;
    PushMouse(WM_MOUSEMOVE);
    return true;
  }
  if (c == "click" && (n == 3 || n == 4)) {
    if (!ToInt(w[1], &cursorX_) || !ToInt(w[2], &cursorY_)) return false;
    const bool right = n == 4 && w[3] == "right";
    if (n == 4 && !right && w[3] != "left") return false;
    PushMouse(WM_MOUSEMOVE);
    (right ? rightDown_ : leftDown_) = true;
    PushMouse(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN);
    (right ? rightDown_ : leftDown_) = false;
    PushMouse(right ? WM_RBUTTONUP : WM_LBUTTONUP);
    return true;
  }
  if (c == "hotkey" && n == 2) {
    uint32_t vk = 0;
    if (w[1] == "playnext") vk = VK_OEM_PERIOD;
    if (w[1] == "pause") vk = VK_OEM_2;
    if (w[1] == "fadeout") vk = VK_OEM_102;
    if (w[1] == "task") vk = VK_OEM_1;
    // An unknown hotkey name makes the line fail.
    if (!vk) return false;
    // A key nobody registered reaches no window.
    if (const int32_t id = HotKeyIdFor(vk)) PostMessage(WM_HOTKEY, id, 0);
    return true;
  }
  if (c == "tray" && n == 2 && (w[1] == "left" || w[1] == "right")) {
    if (trayMessage_) PostMessage(trayMessage_, 0, w[1] == "left" ? WM_LBUTTONUP : WM_RBUTTONUP);
    return true;
  }
  if (c == "menu" && n == 2 && (w[1] == "back" || w[1] == "exit" || w[1] == "none")) {
    // The answer is used only by the next popup menu, which resets it to "none".
    menuAnswer_ = w[1];
    return true;
  }
  if ((c == "activate" || c == "deactivate") && n == 1) {
    PostMessage(WM_ACTIVATEAPP, c == "activate", 0);
    return true;
  }
  if (c == "frames" && n == 2) {
    int32_t frames = 0;
    if (!ToInt(w[1], &frames) || frames < 0) return false;
    wait_ = Wait::Frames;
    // The target is counted from the shows so far: "frames 3" after 10 shows waits for 13.
    waitTarget_ = double(shows_) + frames;
  } else if (c == "wait-audio" && n == 2) {
    char* end = nullptr;
    const double seconds = std::strtod(w[1].c_str(), &end);
    // !(seconds >= 0) also refuses NaN.
    if (*end || !(seconds >= 0) || seconds > 86400) return false;
    wait_ = Wait::Audio;
    waitTarget_ = seconds;
  } else if (c == "wait-idle" && n == 1) {
    wait_ = Wait::Idle;
  } else if (c == "screenshot" && n == 2) {
    // The output whose Show came last is written; a tie goes to the window output.
    const Output& last = windowOutput_.lastShow >= fullOutput_.lastShow ? windowOutput_ : fullOutput_;
    std::string error;
    if (!last.WritePng(w[1], &error)) {
      fprintf(stderr, "tolv: screenshot: %s\n", error.c_str());
      return false;
    }
    return true;
  } else if (c == "close" && n == 1) {
    PostMessage(WM_CLOSE, 0, 0);
    return true;
  } else {
    return false;
  }
  // Only the three wait commands reach this point; their progress clock starts now.
  waitSeen_ = -1;
  waitProgress_ = SteadyClock::now();
  return true;
}

bool HeadlessWindowSystem::RegisterHotKey(int32_t id, uint32_t modifiers, uint32_t vk) {
  // Registering an id again replaces it. hotKeyMods_ stays index for index with hotKeys_.
  UnregisterHotKey(id);
  hotKeys_.emplace_back(id, vk);
  hotKeyMods_.push_back(modifiers);
  return true;
}

void HeadlessWindowSystem::UnregisterHotKey(int32_t id) {
  for (size_t i = 0; i < hotKeys_.size(); ++i) {
    if (hotKeys_[i].first == id) {
      hotKeys_.erase(hotKeys_.begin() + long(i));
      hotKeyMods_.erase(hotKeyMods_.begin() + long(i));
      return;
    }
  }
}

bool HeadlessWindowSystem::AddTrayIcon(int32_t message, const char*) {
  trayMessage_ = message;
  return true;
}

bool HeadlessWindowSystem::RemoveTrayIcon() {
  const bool had = trayMessage_ != 0;
  trayMessage_ = 0;
  return had;
}

int32_t HeadlessWindowSystem::ShowPopupMenu(const MenuItem* items, int32_t count) {
  const std::string answer = menuAnswer_;
  menuAnswer_ = "none";
  // The first item whose text contains "Back" or "Exit" wins. With no answer set, or no matching
  // item, the menu answers 0.
  const char* want = answer == "back" ? "Back" : answer == "exit" ? "Exit" : nullptr;
  for (int32_t i = 0; want && i < count; ++i)
    if (items[i].text && std::strstr(items[i].text, want)) return items[i].command;
  return 0;
}

void HeadlessWindowSystem::MessageBox(const char* text, const char* caption, bool) {
  // Both texts are converted from Shift JIS and written to stderr; no box is shown.
  fprintf(stderr, "%s: %s\n", ShiftJisToUtf8(caption).c_str(), ShiftJisToUtf8(text).c_str());
}
