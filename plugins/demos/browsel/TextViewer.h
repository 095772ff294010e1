#pragma once
// The text viewer inside the file selector's area: a whole text file split
// into lines (LF or CR LF; a Shift-JIS lead byte takes the next byte along),
// drawn with the Shift-JIS font and tab marks, each line cut at the right
// edge, scrolled by keys and held mouse buttons, with the selector's
// scrollbar as position display.
#include <cstdint>
#include <vector>

#include "DemoInfo.h"

// Splits text in place: text ends in two zero bytes (which are not part of
// the text). Each line is terminated where its line feed stood (so a CR LF
// line keeps its CR); a last line without a line end is a line too; an
// empty text has none. The start offset of every line.
std::vector<uint32_t> SplitTextLines(std::vector<char>& text);

// The bytes of line that fit in cells half-width cells by the tab-marked
// text rules (a tab to the next multiple of 4, a two-byte character 2);
// a CR right before the line's end is left out.
size_t FittingBytes(const char* line, int64_t cells);

class TextViewer {
 public:
  static constexpr int32_t LineHeight = 12;

  // False (the text shown stays) when the file cannot be read (or is
  // larger than the limit of text files).
  bool Load(const char* path);
  // The viewer's messages (moves, sizes, keys, mouse, draw); see the
  // selector for what it forwards.
  intptr_t Proc(int32_t message, intptr_t a, intptr_t b);
  void SetScrollBar(int32_t index) { scrollbar_ = index; }
  void UpdateScrollBar() const;

  int32_t LineCount() const { return int32_t(lines_.size()); }
  int32_t ScrollPosition() const { return scroll_; }
  const char* Line(int32_t i) const { return text_.data() + lines_[size_t(i)]; }
  int32_t VisibleLines() const { return visible_; }

 private:
  bool Key(int32_t key);
  void Draw(const DemoSurface* surface);

  std::vector<char> text_;
  std::vector<uint32_t> lines_;
  int32_t x_ = 0, y_ = 0, width_ = 640, height_ = 92;
  int32_t scrollbar_ = -1;
  int32_t scroll_ = 0;
  int32_t visible_ = 92 / LineHeight;
  uint32_t repeatTick_ = 0;
  int32_t buttons_ = 0;
};
