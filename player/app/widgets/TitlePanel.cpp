// The title panel: the song's tempo, transpose, sounding voices, speed,
// play time and position, the mouse pointer, and the window's drag handle.
#include <cstdio>

#include "CallBackTable.h"
#include "DemoClass.h"
#include "SharedWords.h"
#include "WinNumbers.h"
#include "engine/sequencer/Channel.h"
#include "engine/sequencer/Voice.h"
#include "engine/song/Song.h"
#include "player/app/MainWindow.h"
#include "player/app/widgets/BuiltinWidgets.h"
#include "player/demo/HostServices.h"
#include "player/demo/WindowHost.h"
#include "player/screen/Frame.h"

namespace {

constexpr const char* BuildText = "BLDVER Aug  3 1999 02:15:41";

// Per-instance position and pointer state. The drag state and the sprites below are file-level, so
// all panels share them.
struct Panel {
  int32_t x = 0, y = 0;
  // Hidden by any key and shown again by the next mouse move.
  bool pointerShown = false;
  int32_t pointerX = 0, pointerY = 0;

  static constexpr const char* ClassName = "TOLVTITLE";
  static intptr_t ClassMessage(int32_t message, intptr_t a, intptr_t b);
  intptr_t Proc(int32_t message, intptr_t a, intptr_t b);
};

const CallBackTable* Cb = nullptr;
SpriteArray* Sprites = nullptr;
// True between a left press and its release; while it is true, DragTick runs on a timer.
bool Dragging = false;
// The pressed point, relative to the window's origin, that stays under the cursor while dragging.
int32_t GrabX = 0, GrabY = 0;

constexpr int32_t SpriteRows[] = {
    0,  0, 0,  0,  256, 15, 0, 0, 0, 0, 0,  //
    1,  0, 0,  16, 8,   11, 0, 0, 0, 0, 0,  //
    2,  0, 48, 32, 29,  8,  0, 0, 0, 0, 0,  //
    3,  0, 0,  48, 16,  8,  0, 0, 0, 0, 0,  //
    4,  0, 16, 48, 16,  8,  0, 0, 0, 0, 0,  //
    5,  0, 32, 48, 23,  8,  0, 0, 0, 0, 0,  //
    6,  0, 64, 16, 128, 5,  0, 0, 0, 0, 0,  //
    7,  0, 64, 24, 128, 5,  0, 0, 0, 0, 0,  //
    8,  0, 64, 24, 1,   1,  0, 0, 0, 0, 0,  //
    9,  0, 54, 48, 28,  8,  0, 0, 0, 0, 0,  //
    -1, 0, 0,  0,  0,   0,  0, 0, 0, 0, 0,
};

// Places the window's origin at the cursor minus the grab point, keeping the size at the screen's
// pitch and lines. Example: a grab at 15 with the cursor at 415 puts the left edge at 400. When
// there is no window, no table or no cursor position, the tick does nothing.
int32_t DragTick(void*) {
  IWindowHost* window = HostServicesWindow();
  int32_t cx = 0, cy = 0;
  if (!window || !Cb || !window->GetCursorPos(&cx, &cy)) return 1;
  window->MoveWindow(cx - GrabX, cy - GrabY, *Cb->screenPitch, *Cb->screenLines, 1);
  // Always returns 1, whether or not the window moved.
  return 1;
}

// Every panel text goes through the kanji text call, with the same last argument.
void Text(int32_t x, int32_t y, const char* text, int32_t colour) { Cb->PutKanjiText(x, y, text, colour, 3); }

void Draw(const Panel& p) {
  Cb->DrawSprite(Sprites, 0, p.x, p.y);
  Text(p.x, p.y + 16, BuildText, 24);
  // The build line is drawn even without a song; the readouts below need one.
  CSong* song = static_cast<CSong*>(Cb->GetSong());
  if (!song) return;
  char text[32];
  Cb->DrawSprite(Sprites, 3, p.x + 256, p.y);
  snprintf(text, sizeof text, "%3d", song->tempo);
  Text(p.x + 274, p.y, text, 25);
  Cb->DrawSprite(Sprites, 4, p.x + 290, p.y);
  snprintf(text, sizeof text, "%3d", song->transpose);
  Text(p.x + 308, p.y, text, 25);
  int32_t voices = 0;
  for (int32_t i = 0; song->voices && i < song->voiceCount; ++i)
    voices += LoadShared(song->voices[i].state) != 0;
  Cb->DrawSprite(Sprites, 5, p.x + 324, p.y);
  snprintf(text, sizeof text, "%3d", voices);
  Text(p.x + 350, p.y, text, 25);
  Cb->DrawSprite(Sprites, 9, p.x + 363, p.y);
  snprintf(text, sizeof text, "%3d", song->speed);
  Text(p.x + 392, p.y, text, 25);

  // The song's own position: F5 starts it at 0 again, and it stands while a
  // stopped or ended song renders silence.
  int64_t t = song->PlayedSinceStart();
  if (t < 0) t = 0;
  // The position is in samples at 44100 per second. Example: 2,667,150 samples is 60 s plus 21,150
  // samples, which gives "01:00.47".
  snprintf(text, sizeof text, "%02d:%02d.%02d", int(t / 44100 / 60), int(t / 44100 % 60),
           int(t % 44100 * 100 / 44100));
  Cb->DrawSprite(Sprites, 2, p.x + 256, p.y + 8);
  Cb->PutText(p.x + 288, p.y + 8, text, 3);

  // 64-bit products: a long song's ticks times 128 (or times the tempo)
  // overflow 32 bits; ticks before the start count as 0.
  int64_t ticks = song->Conductor().GetTickPosition();
  if (ticks < 0) ticks = 0;
  if (song->songLength != 0) {
    // Maps the position onto a 128-column bar. Example: tick 480 of a 960-tick song gives 64. The
    // clamp holds the bar to 0–128 once the position runs past the song's length.
    int64_t bar = ticks * 128 / song->songLength;
    if (bar > 128) bar = 128;
    if (bar < 0) bar = 0;
    // The bar's column splits the drawing between sprite 6, from that column on, and sprite 7, up
    // to it.
    Cb->DrawSpriteWindow(Sprites, 6, p.x + 352 + int32_t(bar), p.y + 8, int32_t(bar), 0, 128, 5);
    Cb->DrawSpriteWindow(Sprites, 7, p.x + 352, p.y + 8, 0, 0, int32_t(bar), 5);
  } else {
    // A song of length 0 shows the bar undivided, since there is nothing to divide by.
    Cb->DrawSprite(Sprites, 6, p.x + 352, p.y + 8);
  }
  if (song->tempoBase > 0) {
    // Example: tempo 120, tick 100 and tempoBase 48 give 120 × 100 × 4 / 48 = 1000, and 1000 % 128
    // = 104.
    int64_t dot = int64_t(song->tempo) * ticks * 4 / song->tempoBase % 128;
    // C++ keeps the sign of a negative remainder, so adding 128 moves the dot back into 0–127.
    if (dot < 0) dot += 128;
    Cb->DrawSprite(Sprites, 8, p.x + 352 + int32_t(dot), p.y + 14);
  }
  // The pointer over the frame is the panel's, also while a key hid it;
  // beside the frame (the full screen's bands) no one draws it.
  const bool inFrame = p.pointerX >= 0 && p.pointerY >= 0 && p.pointerX < Frame.displayWidth &&
                       p.pointerY < Frame.displayHeight;
  if (!p.pointerShown || inFrame) {
    if (IWindowHost* window = HostServicesWindow()) window->DrawsPointer();
  }
  if (p.pointerShown) Cb->DrawSprite(Sprites, 1, p.pointerX, p.pointerY);
}

intptr_t Panel::ClassMessage(int32_t message, intptr_t a, intptr_t) {
  switch (message) {
    case DemoMsgStaticCreate:
      Sprites = widgets::LoadSprites(Cb, 11, SpriteRows);
      return Sprites != nullptr;
    case DemoMsgStaticDestroy:
      // The timer is stopped before the sprites go, so no drag tick outlives the class.
      if (Dragging) Cb->StopTimer(DragTick);
      Dragging = false;
      if (Sprites && Cb) Cb->DeleteSprites(Sprites);
      Sprites = nullptr;
      return 0;
    default:
      // Any other class message carries the services table in a.
      Cb = reinterpret_cast<const CallBackTable*>(a);
      return 0;
  }
}

intptr_t Panel::Proc(int32_t message, intptr_t, intptr_t b) {
  switch (message) {
    case WM_MOVE:
      // Unlike the button and the scrollbar, the panel keeps no size or shown flag; only its
      // position matters.
      x = SignedLowWord(b), y = SignedHighWord(b);
      return 0;
    case DemoMsgDraw:
      if (Sprites) Draw(*this);
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
      pointerShown = false;
      return 0;
    case DemoMsgMouseMove:
      pointerShown = true;
      // The pointer's position is taken from the packed low and high words of b.
      pointerX = SignedLowWord(b), pointerY = SignedHighWord(b);
      return 0;
    case WM_LBUTTONDOWN:
      // A second press during a drag starts no second timer and keeps the first grab point.
      if (!Dragging) {
        Dragging = true;
        // The press in window pixels: the window keeps that point under the
        // cursor, so it moves only as far as the cursor does.
        GrabX = x + SignedLowWord(b), GrabY = y + SignedHighWord(b);
        // DragTick repeats at interval 20 until the release, or the class's end, stops it.
        Cb->StartTimer(DragTick, 20, nullptr);
      }
      return 0;
    case WM_LBUTTONUP:
      if (Dragging) Cb->StopTimer(DragTick);
      Dragging = false;
      return 0;
    case WM_RBUTTONUP:
      // A right-button release is handed to the window as a menu command.
      if (IWindowHost* window = HostServicesWindow()) window->PostMessage(WM_COMMAND, MenuKeepTaskBar, 0);
      return 0;
  }
  return 0;
}

constexpr DemoMessageProc TitlePanelProc = TDemoClass<Panel>::Proc;

}  // namespace

const DemoInfo TitlePanelInfo = {
    .size = DemoInfoSize,
    .recordSizes = {},
    .flags = 0,
    .kind = 0,
    .title = "default tol title",
    .author = "dorvesta",
    .description = "",
    .width = 256,
    .height = 15,
    .params = {},
    .messageProc = TitlePanelProc,
    .next = nullptr,
    .reserved = {},
};
