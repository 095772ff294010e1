/*
 * Shows a text file with scrolling. Load reads the file within a size bound and converts it to
 * display text. It ends the text with two zero bytes and splits it in place into lines, keeping
 * each line's start offset. The scroll position is kept in pixels and clamped by Key, and Draw
 * turns it into a first line and cuts each line to the cells that fit. Proc handles moving,
 * resizing, keys and mouse presses, and after each draw it repeats the scroll while a button is
 * held.
 */
#include "TextViewer.h"

#include <algorithm>
#include <cstring>

#include "DisplayText.h"
#include "HostExports.h"
#include "SelectorHost.h"
#include "base/BoundedFile.h"
#include "base/TextHelpers.h"
#include "base/TextLines.h"
#include "plugins/demos/common/FrameView.h"
#include "plugins/demos/common/TextFit.h"

using selector::Host;

namespace {

constexpr int32_t TextColour = 28, EofColour = 59;
constexpr int32_t RepeatMs = 50;

}  // namespace

// Returns each line's start offset and overwrites each line's '\n' with 0, so every line reads as
// a C string. It relies on a zero byte at the end, which Load supplies; text under two bytes gives
// no lines.
std::vector<uint32_t> SplitTextLines(std::vector<char>& text) {
  std::vector<uint32_t> lines;
  if (text.size() < 2) return lines;
  const char* base = text.data();
  const char* p = base;
  while (*p) {
    lines.push_back(uint32_t(p - base));
    const char* next = SkipLine(p);
    if (next > p && next[-1] == '\n') text[size_t(next - base) - 1] = 0;
    p = next;
  }
  return lines;
}

// Counts the bytes that fit in the given number of half-width cells. A tab advances to the next
// multiple of 4 and a two-byte character takes two cells; a '\r' just before the end is left off.
// Example: "a\tb" in 5 cells uses 1, then 3 for the tab, then 1, giving 3 bytes; in 4 cells it
// gives 2 bytes.
size_t FittingBytes(const char* line, int64_t cells) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(line);
  size_t n = 0;
  int64_t used = 0;
  while (p[n]) {
    if (p[n] == '\r' && p[n + 1] == 0) break;
    int64_t need = 1;
    size_t bytes = 1;
    if (p[n] == '\t') {
      need = 4 - used % 4;
    } else if (IsLeadByte(p[n])) {
      // A lead byte with no second byte ends the count.
      if (!p[n + 1]) break;
      need = 2;
      bytes = 2;
    }
    if (used + need > cells) break;
    used += need;
    n += bytes;
  }
  return n;
}

bool TextViewer::Load(const char* path) {
  std::vector<uint8_t> bytes;
  if (!path || !ReadBoundedFile(path, FileLimit::Text, bytes)) return false;
  const std::string shown = DisplayText(std::string(bytes.begin(), bytes.end()));
  text_.assign(shown.begin(), shown.end());
  // Ends the text so that SplitTextLines stops on a zero byte; for an empty file these two bytes
  // are the whole buffer.
  text_.push_back(0);
  text_.push_back(0);
  scroll_ = 0;
  lines_ = SplitTextLines(text_);
  UpdateScrollBar();
  return true;
}

// Counts in pixels, with a range one line longer than the text so the EOF row can scroll into
// view.
void TextViewer::UpdateScrollBar() const {
  selector::UpdateScrollBar(scrollbar_, LineCount() * LineHeight + LineHeight, visible_ * LineHeight,
                            scroll_);
}

bool TextViewer::Key(int32_t key) {
  int32_t step = 0;
  switch (key) {
    case VK_PRIOR:
      step = -LineHeight * visible_;
      break;
    case VK_NEXT:
      step = LineHeight * visible_;
      break;
    case VK_LEFT:
      // Left and right scroll by 2 pixels.
      step = -2;
      break;
    case VK_UP:
      step = -LineHeight;
      break;
    case VK_RIGHT:
      step = 2;
      break;
    case VK_DOWN:
      step = LineHeight;
      break;
    default:
      return false;
  }
  const int64_t top = std::max<int64_t>(0, (int64_t(LineCount()) - visible_ + 1) * LineHeight);
  scroll_ = int32_t(std::clamp<int64_t>(int64_t(scroll_) + step, 0, top));
  UpdateScrollBar();
  return true;
}

void TextViewer::Draw(const DemoSurface* surface) {
  if (!Host || visible_ < 1) return;
  const FrameView view = FrameView::From(surface, Host);
  const TextFont font = KanjiTextFont(0);
  const int64_t right = std::min<int64_t>(int64_t(x_) + width_, view.width);
  // The half-width cells from x_ to the nearer of the viewer's right edge and the surface's; 0
  // when x_ is negative.
  const int64_t cells = x_ >= 0 && right > x_ ? (right - x_) / font.halfAdvance : 0;
  std::vector<char> cut;
  const int32_t first = scroll_ / LineHeight;
  for (int32_t r = 0; r < visible_; ++r) {
    const int64_t line = int64_t(first) + r;
    const int32_t y = y_ + LineHeight * r;
    // A row that does not fit on the surface is skipped but still counted, so the other lines keep
    // their places.
    const bool rowFits = y >= 0 && int64_t(y) + font.height <= view.lines && cells > 0;
    if (line < LineCount()) {
      if (!rowFits || !Host->PutKanjiTabText) continue;
      const char* text = Line(int32_t(line));
      const size_t n = FittingBytes(text, cells);
      cut.assign(text, text + n);
      cut.push_back(0);
      Host->PutKanjiTabText(x_, y, cut.data(), TextColour, 0);
      continue;
    }
    // Drawn twice one pixel apart for a bold mark after the last line.
    PutKanjiTextFitted(Host, view, x_, y, "EOF", EofColour, 0);
    PutKanjiTextFitted(Host, view, x_ + 1, y, "EOF", EofColour, 0);
    break;
  }
}

intptr_t TextViewer::Proc(int32_t message, intptr_t a, intptr_t b) {
  switch (message) {
    case WM_MOVE:
      x_ = SignedLowWord(b);
      y_ = SignedHighWord(b);
      selector::SendTo(scrollbar_, WM_MOVE, 0, PackWords(x_ + width_ - 9, y_));
      return 0;
    case WM_SIZE:
      width_ = LowWord(b);
      height_ = HighWord(b);
      // Counts only whole rows.
      visible_ = height_ / LineHeight;
      UpdateScrollBar();
      selector::SendTo(scrollbar_, WM_SIZE, 0, PackWords(8, height_));
      return 0;
    case WM_KEYDOWN:
      return Key(int32_t(a)) ? 1 : 0;
    case WM_LBUTTONDOWN:
      buttons_ |= 1;
      Key(VK_DOWN);
      repeatTick_ = GetTickCount();
      return 0;
    case WM_LBUTTONUP:
      buttons_ &= ~1;
      return 0;
    case WM_RBUTTONDOWN:
      buttons_ |= 2;
      Key(VK_UP);
      repeatTick_ = GetTickCount();
      return 0;
    case WM_RBUTTONUP:
      buttons_ &= ~2;
      return 0;
    case DemoMsgDraw: {
      Draw(reinterpret_cast<const DemoSurface*>(a));
      const uint32_t now = GetTickCount();
      // At most one held-button step per RepeatMs.
      if (now - repeatTick_ >= uint32_t(RepeatMs)) {
        repeatTick_ = now;
        if (buttons_ & 1)
          Key(VK_DOWN);
        else if (buttons_ & 2)
          Key(VK_UP);
      }
      return 0;
    }
    default:
      return 0;
  }
}
