// Drawing the list view: header, path line and rows.
#include <algorithm>
#include <cstdio>

#include "FileSelector.h"
#include "SelectorHost.h"
#include "base/TextHelpers.h"
#include "plugins/demos/common/FrameView.h"
#include "plugins/demos/common/TextFit.h"

using selector::Host;

namespace {

constexpr int32_t NameChars = 20;
constexpr size_t TitleBytes = 64;
constexpr int32_t NameColour = 26, HoverColour = 43, DirectoryColour = 137;
constexpr int32_t SeparatorColour = 22, CursorColour = 26, WarningColour = 30;

// At most limit bytes, never half a two-byte character.
std::string CutBytes(const std::string& text, size_t limit) {
  size_t n = 0;
  while (n < text.size()) {
    const size_t step = IsLeadByte(static_cast<unsigned char>(text[n])) && n + 1 < text.size() ? 2 : 1;
    if (n + step > limit) break;
    n += step;
  }
  return text.substr(0, n);
}

// At most chars characters.
std::string CutChars(const std::string& text, int32_t chars) {
  size_t n = 0;
  for (int32_t c = 0; c < chars && n < text.size(); ++c)
    n += IsLeadByte(static_cast<unsigned char>(text[n])) && n + 1 < text.size() ? 2 : 1;
  return text.substr(0, n);
}

// The end of text that fits in width pixels of font.
std::string KeepEnd(const std::string& text, int64_t width, const TextFont& font) {
  size_t start = 0;
  while (start < text.size() && TextWidth(text.c_str() + start, font) > width)
    start += IsLeadByte(static_cast<unsigned char>(text[start])) && start + 1 < text.size() ? 2 : 1;
  return text.substr(start);
}

}  // namespace

void FileSelector::DrawRow(const FrameView& view, int32_t row, const FileItem& item, bool isCursor) {
  const int32_t rowTop = y + ListTop + RowHeight * row;
  // Line 11 of the row: the separator, or the cursor bar.
  const int32_t lineY = rowTop + 11;
  if (isCursor) {
    for (int32_t i = 0; i < width - 9; ++i) view.Put(x + i, lineY, CursorColour);
  } else {
    const int32_t n = (width - 9) / 4 * 4;
    for (int32_t i = 0; i < n; ++i) view.Put(x + i, lineY, (i & 1) ? 0 : SeparatorColour);
  }
  int32_t colour = 0;
  const std::string info = InformationText(item, colour);
  // The hover mark takes one column more than a click does.
  const bool hover = mouseY >= 0 && mouseY / RowHeight == row && mouseX >= 0 && mouseX <= NameAreaWidth;
  int32_t nameColour = item.IsDirectory() ? DirectoryColour : NameColour;
  if (hover) nameColour = HoverColour;
  const std::string name = item.IsDirectory() ? "<DIRECTORY>" : CutChars(item.shownName, NameChars);
  PutKanjiTextFitted(Host, view, x, rowTop + 3, name.c_str(), nameColour, 2);
  if (!info.empty())
    PutKanjiTextFitted(Host, view, x + 100, rowTop + 4, info.c_str(), colour == 30 ? 26 : colour, 3);
  const std::string title = CutBytes(item.title, TitleBytes);
  PutKanjiTextFitted(Host, view, x + 190, rowTop, title.c_str(), colour, 0);
}

void FileSelector::Draw(const DemoSurface* surface) {
  if (!Host) return;
  if (!listed_ && !(mode & ModeNoDrive)) ReadDirectory(dir_);
  const FrameView view = FrameView::From(surface, Host);
  if (SpriteArray* sprites = selector::HeaderSprites(); sprites && Host->DrawSprite) {
    Host->DrawSprite(sprites, 0, x, y);
    Host->DrawSprite(sprites, 1, x + 180, y);
  }
  // The left arrow button lies on the header strip. The list draws from
  // the highest place down and the widgets were placed after the selector,
  // so they drew first: both buttons draw again over the header.
  for (int32_t button : {leftButton, rightButton}) selector::SendTo(button, WM_PAINT, 0, 0);
  // The path keeps its end when it is longer than the room left of the
  // buttons.
  const TextFont pathFont = KanjiTextFont(3);
  const std::string path = KeepEnd(PathLine(), int64_t(width) - 41 - 340, pathFont);
  PutKanjiTextFitted(Host, view, x + 340, y + 2, path.c_str(), 26, 3);
  if (mode & ModeNoDrive) {
    char text[16];
    std::snprintf(text, sizeof text, "%c DRIVE", char('A' + drive - 1));
    PutKanjiTextFitted(Host, view, x + 168, y + 8, "DISABLE", WarningColour, 0);
    PutKanjiTextFitted(Host, view, x + 168, y + 24, text, WarningColour, 0);
    return;
  }
  for (int32_t row = 0; row < visibleRows; ++row) {
    const FileItem* item = Item(top + row);
    if (!item) break;
    DrawRow(view, row, *item, top + row == cursor);
  }
}
