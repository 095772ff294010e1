// trackview: the song status viewer, a 640 x 400 panel that shows the inside
// of the playing song (channels, instruments, voice renderers) and lets the
// user mute, solo, transpose, change the speed, edit the master effect and
// play notes. It reads the engine's records directly, so its class record
// asks the player to compare all five record sizes.
#include <cstring>
#include <new>

#include "ChannelRecord.h"
#include "DemoClass.h"
#include "InstrumentRecord.h"
#include "SampleRecord.h"
#include "SongRecord.h"
#include "VoiceRecord.h"
#include "plugins/demos/common/ClassStarts.h"
#include "plugins/demos/common/SpriteSheet.h"
#include "plugins/demos/trackview/TrackView.h"

namespace trackview {

CallBackTable* Host = nullptr;
SpriteArray* Sprites = nullptr;

TrackViewState::TrackViewState() {
  for (int32_t i = 0; i < 64; ++i) meterColours[i] = uint8_t(i / 4 + 48);
}

void TrackViewState::Resize(int32_t w, int32_t h) {
  width = w;
  height = h;
  visibleRows = h / 16;
  selected = firstChannel = effectBase = 0;
  std::memset(meters, 0, sizeof meters);
}

namespace {

constexpr int32_t SpriteCount = 320;

// Sprite, kind, sheet x, y, width, height, palette offset, x offset, y
// offset and two unused words; kind -3 makes a series of the row before it
// (count, palette step). Each lit key comes in 16 shades, loudest first.
constexpr int32_t RowWords = 11;
constexpr int32_t SpriteRows[][RowWords] = {
    {16, 0, 0, 0, 27, 13, 0, 0, 0, 0, 0},    {17, 0, 0, 14, 27, 13, 0, 0, 0, 0, 0},
    {32, 0, 32, 0, 3, 12, 0, 0, 0, 0, 0},    {33, -3, 15, -1, 0, 0, 0, 0, 0, 0, 0},
    {48, 0, 36, 0, 3, 8, 0, 2, 0, 0, 0},     {49, -3, 15, -1, 0, 0, 0, 0, 0, 0, 0},
    {64, 0, 40, 0, 3, 12, 0, 4, 0, 0, 0},    {65, -3, 15, -1, 0, 0, 0, 0, 0, 0, 0},
    {80, 0, 36, 0, 3, 8, 0, 6, 0, 0, 0},     {81, -3, 15, -1, 0, 0, 0, 0, 0, 0, 0},
    {96, 0, 44, 0, 3, 12, 0, 8, 0, 0, 0},    {97, -3, 15, -1, 0, 0, 0, 0, 0, 0, 0},
    {112, 0, 32, 0, 3, 12, 0, 12, 0, 0, 0},  {113, -3, 15, -1, 0, 0, 0, 0, 0, 0, 0},
    {128, 0, 36, 0, 3, 8, 0, 14, 0, 0, 0},   {129, -3, 15, -1, 0, 0, 0, 0, 0, 0, 0},
    {144, 0, 40, 0, 3, 12, 0, 16, 0, 0, 0},  {145, -3, 15, -1, 0, 0, 0, 0, 0, 0, 0},
    {160, 0, 36, 0, 3, 8, 0, 18, 0, 0, 0},   {161, -3, 15, -1, 0, 0, 0, 0, 0, 0, 0},
    {176, 0, 40, 0, 3, 12, 0, 20, 0, 0, 0},  {177, -3, 15, -1, 0, 0, 0, 0, 0, 0, 0},
    {192, 0, 36, 0, 3, 8, 0, 22, 0, 0, 0},   {193, -3, 15, -1, 0, 0, 0, 0, 0, 0, 0},
    {208, 0, 44, 0, 3, 12, 0, 24, 0, 0, 0},  {209, -3, 15, -1, 0, 0, 0, 0, 0, 0, 0},
    {256, 0, 0, 80, 11, 6, 0, 0, 0, 0, 0},   {257, 0, 0, 80, 11, 6, 2, 0, 0, 0, 0},
    {272, 0, 0, 88, 11, 6, 0, 0, 0, 0, 0},   {288, 0, 0, 96, 11, 6, 0, 0, 0, 0, 0},
    {304, 0, 0, 144, 368, 8, 0, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
constexpr int32_t RowCount = int32_t(sizeof SpriteRows / sizeof SpriteRows[0]);
// The host writes the sheet's number into the kind words: each start fills
// a fresh copy.
int32_t Table[RowCount][RowWords];

// One library in two slots starts the class twice: one sheet serves both.
ClassStarts Starts;

int32_t ClassStart() {
  return Starts.Start([] {
    Sprites = StartSpriteSheet(Host, "trackview.bmp", 16, SpriteCount, &SpriteRows[0][0], &Table[0][0],
                               sizeof Table / sizeof(int32_t));
    return Sprites != nullptr;
  });
}

void Draw(TrackViewState& s, const DemoSurface* surface) {
  if (!Host) return;
  const FrameView view = FrameView::From(surface, Host);
  if (!view.pixels) return;
  switch (s.page) {
    case 2:
      DrawInstrumentPage(s, view);
      break;
    case 3:
      DrawSynthPage(s, view);
      break;
    default:
      DrawChannelPage(s, view, Host->GetSong ? Host->GetSong() : nullptr);
      break;
  }
}

}  // namespace

intptr_t TrackViewState::Proc(int32_t message, intptr_t a, intptr_t b) {
  switch (message) {
    case WM_MOVE:
      x = LowWord(b), y = HighWord(b);
      return 0;
    case WM_SIZE:
      Resize(LowWord(b), HighWord(b));
      return 0;
    case WM_KEYDOWN:
      return Host ? TrackViewKey(*this, int32_t(a), b) : 0;
    case WM_KEYUP:
      return Host && editMode ? ReleaseKeyNote(*this, int32_t(a)) : 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      if (Host) TrackViewClick(*this, b, message == WM_RBUTTONDOWN ? 1 : 0);
      return 0;
    case DemoMsgDraw:
      Draw(*this, reinterpret_cast<const DemoSurface*>(a));
      return 0;
    default:
      return 0;
  }
}

namespace {

// The class gives no name.
struct TrackViewClass {
  using Instance = TrackViewState;
  static intptr_t ClassMessage(int32_t message, intptr_t a, intptr_t) {
    return SpriteSheetClassMessage(message, a, ClassStart, Starts, Host, Sprites);
  }
};

constexpr DemoMessageProc TrackViewProc = TDemoClass<TrackViewClass>::Proc;

const DemoInfo TrackViewInfo = {
    .size = DemoInfoSize,
    .recordSizes = {int32_t(sizeof(SongRecord)), int32_t(sizeof(ChannelRecord)), int32_t(sizeof(VoiceRecord)),
                    int32_t(sizeof(InstrumentRecord)), int32_t(sizeof(SampleRecord))},
    .flags = DemoFlagCheckAll,
    .kind = 0,
    .title = "default Status Viewer",
    .author = "dorvesta",
    .description = "",
    .width = 640,
    .height = 400,
    .params = {},
    .messageProc = TrackViewProc,
    .next = nullptr,
    .reserved = {},
};

}  // namespace
}  // namespace trackview

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &trackview::TrackViewInfo; }
