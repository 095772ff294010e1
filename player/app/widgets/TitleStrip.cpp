// The title strip: the current song's title with its mark (brighter while
// the song plays), or the title of the song being loaded.
#include "CallBackTable.h"
#include "DemoClass.h"
#include "WinNumbers.h"
#include "base/TextHelpers.h"
#include "engine/song/Song.h"
#include "player/app/widgets/BuiltinWidgets.h"
#include "player/demo/HostServices.h"
#include "player/faces/PlayerFaces.h"
#include "player/fonts/Fonts.h"
#include "player/screen/Frame.h"

namespace {

struct Strip {
  int32_t x = 0, y = 0;

  static constexpr const char* ClassName = "TOLVTITLE";
  static intptr_t ClassMessage(int32_t message, intptr_t a, intptr_t b);
  intptr_t Proc(int32_t message, intptr_t a, intptr_t b);
};

const CallBackTable* Cb = nullptr;
SpriteArray* Sprites = nullptr;

constexpr int32_t SpriteRows[] = {
    0,  0, 0,  32, 48, 8, 0, 0, 0, 0, 0,  //
    1,  0, 0,  32, 48, 8, 4, 0, 0, 0, 0,  //
    2,  0, 78, 32, 47, 8, 0, 0, 0, 0, 0,  //
    -1, 0, 0,  0,  0,  0, 0, 0, 0, 0, 0,
};

// Titles start at frame column 48, wherever the strip is.
constexpr int32_t TitleColumn = 48;
constexpr int32_t TitleColour = 137;

// Ends the title after the last character that fits between the title
// column and the frame's right edge: text is drawn by address, so the rest
// would run on into the rows beside.
void FitToFrame(char* title) {
  const CKanjiFont& font = KanjiFontByNumber(0);
  const int64_t room = int64_t(Frame.displayWidth) - TitleColumn;
  int64_t used = 0;
  for (unsigned char* p = reinterpret_cast<unsigned char*>(title); *p;) {
    const bool full = IsLeadByte(*p) && p[1];
    // The steps the font draws with.
    used += full ? font.FullAdvance() : font.HalfAdvance();
    if (used > room) {
      *p = 0;
      return;
    }
    p += full ? 2 : 1;
  }
}

void Draw(const Strip& s) {
  IPlayerView& player = HostServicesView();
  if (player.LoaderBusy()) {
    char title[sizeof(CSong::title) + 1] = {};
    player.GetStandbyTitle(title, sizeof title);
    FitToFrame(title);
    Cb->DrawSprite(Sprites, 2, s.x, s.y + 3);
    Cb->PutKanjiText(TitleColumn, s.y, title, TitleColour, 0);
    return;
  }
  SongRecord* song = Cb->GetSong();
  if (!song) return;
  char title[sizeof(CSong::title) + 1] = {};
  for (size_t i = 0; i < sizeof(CSong::title) && song->title[i]; ++i) title[i] = song->title[i];
  FitToFrame(title);
  Cb->DrawSprite(Sprites, song->playState != 0 ? 1 : 0, s.x, s.y + 3);
  Cb->PutKanjiText(TitleColumn, s.y, title, TitleColour, 0);
}

intptr_t Strip::ClassMessage(int32_t message, intptr_t a, intptr_t) {
  switch (message) {
    case DemoMsgStaticCreate:
      Sprites = widgets::LoadSprites(Cb, 8, SpriteRows);
      return Sprites != nullptr;
    case DemoMsgStaticDestroy:
      if (Sprites && Cb) Cb->DeleteSprites(Sprites);
      Sprites = nullptr;
      return 0;
    default:
      Cb = reinterpret_cast<const CallBackTable*>(a);
      return 0;
  }
}

intptr_t Strip::Proc(int32_t message, intptr_t, intptr_t b) {
  if (message == WM_MOVE) x = SignedLowWord(b), y = SignedHighWord(b);
  if (message == DemoMsgDraw && Sprites) Draw(*this);
  return 0;
}

constexpr DemoMessageProc TitleStripProc = TDemoClass<Strip>::Proc;

}  // namespace

const DemoInfo TitleStripInfo = {
    .size = DemoInfoSize,
    .recordSizes = {},
    .flags = 0,
    .kind = 0,
    .title = "default tmodule title",
    .author = "dorvesta",
    .description = "",
    .width = 640,
    .height = 10,
    .params = {},
    .messageProc = TitleStripProc,
    .next = nullptr,
    .reserved = {},
};
