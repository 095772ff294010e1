// The scrollbar the file selector puts beside its list.
#include <algorithm>
#include <cstring>

#include "CallBackTable.h"
#include "WinNumbers.h"
#include "player/app/widgets/BuiltinWidgets.h"
#include "player/screen/FramePrimitives.h"

namespace {

struct Bar {
  int32_t x = 0, y = 0, width = 8, height = 8;
  bool shown = true;
  SCROLLINFO info{};
};

constexpr uint32_t SifEvery = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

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
  if (in->fMask == SifEvery) bar.info = *in;
  if (in->fMask & SIF_PAGE) bar.info.nPage = in->nPage;
  if (in->fMask & SIF_POS) bar.info.nPos = in->nPos;
  if (in->fMask & SIF_RANGE) bar.info.nMin = in->nMin, bar.info.nMax = in->nMax;
  if (bar.info.nPage == 0) bar.info.nPage = 1;
}

void Draw(const Bar& bar) {
  FillRect(bar.x, bar.y, bar.width, bar.height, 20);
  int64_t range = int64_t(bar.info.nMax) - bar.info.nMin;
  if (range == 0) range = 1;
  const int64_t page = bar.info.nPage;
  const int64_t span = std::max<int64_t>(range - page, 4);
  const int64_t track = bar.height - 2;
  int64_t thumb = range < page ? track : page * track / range;
  // Any position may have been stored: the thumb keeps at least a row
  // and stays inside the track.
  thumb = std::clamp<int64_t>(thumb, 1, track);
  const int64_t offset = std::clamp<int64_t>((track - thumb) * bar.info.nPos / span, 0, track - thumb);
  DrawPanel(bar.x, bar.y + 1 + int32_t(offset), bar.width, int32_t(thumb), 21, 24, 18, 21);
}

intptr_t ScrollBarProc(void* instance, int32_t message, intptr_t a, intptr_t b) {
  Bar* bar = static_cast<Bar*>(instance);
  switch (message) {
    case DemoMsgStaticCreate:
    case DemoMsgStaticDestroy:
    case DemoMsgSetCallBack:
      return 1;
    case DemoMsgGetName:
      return widgets::CopyName(a, b, "SCROLLBAR");
    case DemoMsgCreate:
      return reinterpret_cast<intptr_t>(new Bar);
    case DemoMsgDestroy:
      delete bar;
      return 1;
  }
  if (!bar) return 0;
  switch (message) {
    case WM_MOVE:
      bar->x = widgets::LowWord(b), bar->y = widgets::HighWord(b);
      return 0;
    case WM_SIZE:
      bar->width = std::max(widgets::LowWord(b), 8);
      bar->height = std::max(widgets::HighWord(b), 8);
      return 0;
    case DemoMsgShow:
      bar->shown = a != 0;
      return 0;
  }
  if (!bar->shown) return 0;
  switch (message) {
    case DemoMsgDraw:
      Draw(*bar);
      return 0;
    case SBM_SETPOS:
      SetPos(*bar, int32_t(a));
      return 0;
    case SBM_GETPOS:
      return bar->info.nPos;
    case SBM_SETSCROLLINFO:
      SetInfo(*bar, reinterpret_cast<const SCROLLINFO*>(b));
      return 0;
  }
  return 0;
}

}  // namespace

const DemoInfo ScrollBarInfo = {DemoInfoSize,  {},      0, 0, "default scrollbar", "dorvesta", "", -1, -1, {},
                                ScrollBarProc, nullptr, {}};
