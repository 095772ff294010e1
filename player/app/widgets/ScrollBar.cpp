// The scrollbar the file selector puts beside its list.
#include <algorithm>
#include <cstring>

#include "CallBackTable.h"
#include "DemoClass.h"
#include "WinNumbers.h"
#include "player/app/widgets/BuiltinWidgets.h"
#include "player/screen/FramePrimitives.h"

namespace {

struct Bar : widgets::Box {
  SCROLLINFO info{};

  static constexpr const char* ClassName = "SCROLLBAR";
  static constexpr intptr_t DestroyAnswer = 1;
  // Start, end and the services table: nothing to keep.
  static intptr_t ClassMessage(int32_t, intptr_t, intptr_t) { return 1; }
  intptr_t Proc(int32_t message, intptr_t a, intptr_t b);
};

constexpr uint32_t SifEvery = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

// Clamps to nMin, then to nMax − nPage when that is not negative. Example: with nMin 0, nMax 100
// and nPage 10, 95 becomes 90 and −3 becomes 0.
void SetPos(Bar& bar, int32_t pos) {
  const int64_t top = int64_t(bar.info.nMax) - bar.info.nPage;
  if (pos < bar.info.nMin) {
    pos = bar.info.nMin;
  } else if (top >= 0 && pos > top) {
    pos = int32_t(top);
  }
  bar.info.nPos = pos;
}

void SetInfo(Bar& bar, const SCROLLINFO* in) {
  if (!in) return;
  // A mask with exactly the four flags copies the whole structure, the track position included;
  // the field-by-field steps below then rewrite the same values.
  if (in->fMask == SifEvery) bar.info = *in;
  if (in->fMask & SIF_PAGE) bar.info.nPage = in->nPage;
  if (in->fMask & SIF_POS) bar.info.nPos = in->nPos;
  if (in->fMask & SIF_RANGE) bar.info.nMin = in->nMin, bar.info.nMax = in->nMax;
  // A page of 0 is raised to 1, so the page that Draw divides by is never 0.
  if (bar.info.nPage == 0) bar.info.nPage = 1;
}

void Draw(const Bar& bar) {
  FillRect(bar.x, bar.y, bar.width, bar.height, 20);
  int64_t range = int64_t(bar.info.nMax) - bar.info.nMin;
  // An empty range is treated as 1 so the division below stays defined.
  if (range == 0) range = 1;
  const int64_t page = bar.info.nPage;
  // The divisor for the position has a floor of 4, so a page close to or larger than the range
  // still gives a finite offset.
  const int64_t span = std::max<int64_t>(range - page, 4);
  // A 1-pixel border stays at the top and at the bottom. Since Box keeps the height at 8 or more,
  // the track is at least 6.
  const int64_t track = bar.height - 2;
  int64_t thumb = range < page ? track : page * track / range;
  // Any position may have been stored: the thumb keeps at least a row
  // and stays inside the track.
  thumb = std::clamp<int64_t>(thumb, 1, track);
  // Example: height 100 gives track 98; range 100 and page 10 give thumb 9; span is 90, so
  // position 45 gives offset 89 × 45 / 90 = 44, and the thumb starts at y + 45.
  const int64_t offset = std::clamp<int64_t>((track - thumb) * bar.info.nPos / span, 0, track - thumb);
  DrawPanel(bar.x, bar.y + 1 + int32_t(offset), bar.width, int32_t(thumb), 21, 24, 18, 21);
}

intptr_t Bar::Proc(int32_t message, intptr_t a, intptr_t b) {
  // Shares Box's handling with the button: place and size messages end here, and a hidden bar
  // ignores everything else, so a position set while hidden is lost.
  if (Take(message, a, b) || !shown) return 0;
  switch (message) {
    case DemoMsgDraw:
      Draw(*this);
      return 0;
    case SBM_SETPOS:
      SetPos(*this, int32_t(a));
      return 0;
    case SBM_GETPOS:
      // Returns the stored position, which SetPos or SetInfo may have clamped or replaced.
      return info.nPos;
    case SBM_SETSCROLLINFO:
      // b points to the caller's SCROLLINFO; a null pointer changes nothing.
      SetInfo(*this, reinterpret_cast<const SCROLLINFO*>(b));
      return 0;
  }
  return 0;
}

constexpr DemoMessageProc ScrollBarProc = TDemoClass<Bar>::Proc;

}  // namespace

const DemoInfo ScrollBarInfo = {
    .size = DemoInfoSize,
    .recordSizes = {},
    .flags = 0,
    .kind = 0,
    .title = "default scrollbar",
    .author = "dorvesta",
    .description = "",
    .width = -1,
    .height = -1,
    .params = {},
    .messageProc = ScrollBarProc,
    .next = nullptr,
    .reserved = {},
};
