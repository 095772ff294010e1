// statusline: a 640 x 10 strip of short messages other plug-ins send
// ("@STATUSMESSAGE"), over a background from statusline.bmp, with icons for
// the song's MIDI output, line-in capture and two player options; a click
// on an icon or B / N toggles the options.
#include <cstring>
#include <new>

#include "DemoClass.h"
#include "DemoPluginApi.h"
#include "SongRecord.h"
#include "base/TextCopy.h"
#include "plugins/demos/common/ClassStarts.h"
#include "plugins/demos/common/FrameView.h"
#include "plugins/demos/common/SpriteSheet.h"
#include "plugins/demos/common/TextFit.h"

namespace {

CallBackTable* Host = nullptr;
SpriteArray* Sprites = nullptr;
ClassStarts Starts;

constexpr int32_t RingSize = 32;
constexpr int32_t TextSize = 256;
// Draws a message keeps its place once another waits behind it.
constexpr int32_t CutShortDraws = 8;
constexpr int32_t DefaultColour = 27, DefaultDuration = 4000;
constexpr int32_t NowStart = -1;
constexpr int32_t OptionIconA = 32, OptionIconB = 33;

// Sprite, kind, sheet x, y, width, height, palette offset, offset x and y
// (the icon's place in the strip), hit box width and height. The host
// writes the sheet's number into the kind word, so each start fills a fresh
// copy.
constexpr int32_t RowWords = 11;
constexpr int32_t SpriteRows[][RowWords] = {
    {0, 0, 0, 0, 275, 10, 0, 0, 0, 0, 0},     {1, 0, 0, 16, 366, 10, 0, 0, 0, 0, 0},
    {16, 0, 141, 35, 11, 6, 0, 141, 2, 0, 0}, {17, 0, 174, 35, 20, 6, 0, 449, 2, 20, 6},
    {32, 0, 3, 35, 15, 6, 0, 278, 2, 17, 10}, {33, 0, 24, 35, 15, 6, 0, 299, 2, 17, 10},
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
constexpr int32_t RowCount = int32_t(sizeof SpriteRows / sizeof SpriteRows[0]);
int32_t Table[RowCount][RowWords];

struct StatusEntry {
  int32_t active = 0;
  int32_t start = 0;
  int32_t duration = 0;
  int32_t colour = 0;
  char text[TextSize] = {};
};

class StatusLineState {
 public:
  virtual ~StatusLineState() = default;
  virtual int32_t AddStatusMessage(const char* text, int32_t colour, int32_t start, int32_t duration);
  void Draw(const FrameView& view);
  void Click(int32_t px, int32_t py);
  intptr_t Proc(int32_t message, intptr_t a, intptr_t b);

  static constexpr const char* ClassName = "STATUSMESSAGE";
  static intptr_t ClassMessage(int32_t message, intptr_t a, intptr_t b);

  int32_t x = 0, y = 0;
  int32_t readIndex = 0, writeIndex = 0;
  int32_t counter = CutShortDraws;
  StatusEntry ring[RingSize];

 private:
  StatusEntry* Current();
};

void ToggleOption(int32_t n) {
  int32_t v = 0;
  if (Host && Host->GetOption && Host->SetOption && Host->GetOption(n, &v))
    Host->SetOption(n, v == 0 ? 1 : 0);
}

uint32_t Now() { return GetTickCount(); }

int32_t StatusLineState::AddStatusMessage(const char* text, int32_t colour, int32_t start, int32_t duration) {
  StatusEntry& e = ring[writeIndex];
  if (e.active || !text) return 0;
  // The message on show gives way after a few more draws.
  if (ring[readIndex].active) ring[readIndex].start = NowStart;
  e.active = 1;
  e.start = start == NowStart ? int32_t(Now()) : start;
  e.duration = duration;
  e.colour = colour;
  CopyTextPadded(e.text, TextSize, text);
  writeIndex = (writeIndex + 1) % RingSize;
  return 1;
}

// The entry on show after ending the one whose time is over; null when the
// ring is empty.
StatusEntry* StatusLineState::Current() {
  for (int32_t guard = 0; guard <= RingSize; ++guard) {
    StatusEntry& e = ring[readIndex];
    if (!e.active) return nullptr;
    bool ended;
    if (e.start == NowStart) {
      ended = counter <= 0;
      --counter;
    } else {
      ended = int64_t(uint32_t(Now()) - uint32_t(e.start)) >= int64_t(e.duration);
    }
    if (!ended) return &e;
    e.active = 0;
    readIndex = (readIndex + 1) % RingSize;
    counter = CutShortDraws;
    StatusEntry& next = ring[readIndex];
    if (next.active) next.start = ring[(readIndex + 1) % RingSize].active ? NowStart : int32_t(Now());
  }
  return nullptr;
}

void StatusLineState::Draw(const FrameView& view) {
  if (!Host) return;
  SongRecord* song = Host->GetSong ? Host->GetSong() : nullptr;
  if (Host->DrawSprite) {
    // Clipped to the display, unlike drawing at a pixel address.
    Host->DrawSprite(Sprites, 0, x, y);
    Host->DrawSprite(Sprites, 1, x + 275, y);
    if (song && song->midiMode != 0) Host->DrawSprite(Sprites, 16, x + 275, y);
    if (Host->GetPlayerFlags && (Host->GetPlayerFlags() & 0x10)) Host->DrawSprite(Sprites, 17, x, y);
    for (int32_t option : {OptionIconA, OptionIconB}) {
      int32_t v = 0;
      if (Host->GetOption && Host->GetOption(option, &v) && v != 0) Host->DrawSprite(Sprites, option, x, y);
    }
  }
  if (StatusEntry* e = Current()) PutKanjiTextFitted(Host, view, x + 8, y, e->text, e->colour, 1);
}

void StatusLineState::Click(int32_t px, int32_t py) {
  for (int32_t i = 2; i < RowCount && Table[i][0] >= 0; ++i) {
    const int32_t* r = Table[i];
    if (px >= r[7] && px <= r[7] + r[9] && py >= r[8] && py <= r[8] + r[10]) {
      ToggleOption(r[0]);
      return;
    }
  }
}

int32_t ClassStart() {
  return Starts.Start([] {
    Sprites = StartSpriteSheet(Host, "statusline.bmp", 16, 48, &SpriteRows[0][0], &Table[0][0],
                               sizeof Table / sizeof(int32_t));
    return Sprites != nullptr;
  });
}

intptr_t StatusLineState::ClassMessage(int32_t message, intptr_t a, intptr_t) {
  return SpriteSheetClassMessage(message, a, ClassStart, Starts, Host, Sprites);
}

intptr_t StatusLineState::Proc(int32_t message, intptr_t a, intptr_t b) {
  switch (message) {
    case WM_MOVE:
      x = LowWord(b), y = HighWord(b);
      return 0;
    case WM_KEYDOWN:
      if (a == 'B') ToggleOption(OptionIconA);
      if (a == 'N') ToggleOption(OptionIconB);
      return 0;
    case WM_LBUTTONDOWN:
      Click(LowWord(b), HighWord(b));
      return 0;
    case DemoMsgDraw:
      Draw(FrameView::From(reinterpret_cast<const DemoSurface*>(a), Host));
      return 0;
    case DemoMsgStatusMessage: {
      const char* text = reinterpret_cast<const char*>(a);
      if (const auto* style = reinterpret_cast<const StatusMessageStyle*>(b))
        AddStatusMessage(text, style->colour, style->startTick, style->duration);
      else
        AddStatusMessage(text, DefaultColour, NowStart, DefaultDuration);
      return 0;
    }
    default:
      return 0;
  }
}

constexpr DemoMessageProc StatusLineProc = TDemoClass<StatusLineState>::Proc;

const DemoInfo StatusLineInfo = {
    .size = DemoInfoSize,
    .recordSizes = {},
    .flags = 0,
    .kind = 0,
    .title = "default Status Message",
    .author = "dorvesta",
    .description = "",
    .width = 640,
    .height = 10,
    .params = {},
    .messageProc = StatusLineProc,
    .next = nullptr,
    .reserved = {},
};

}  // namespace

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &StatusLineInfo; }
