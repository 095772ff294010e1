/*
 * Builds the one callback table the host gives demo classes: function pointers to the services
 * below and pointers to live host values such as the mixer gain, frame palette and sizes,
 * temporary directory and output rate. The services find the demo manager, its player and window
 * through the innermost CHostServicesScope open on the calling thread, scopes being linked
 * innermost first. Services that go through the manager answer 0, null or -1 without one. The
 * table is built once, on the first HostCallBacks call, and later writes to the shared values,
 * such as SetHostTempDirectory, are seen through it.
 */
#include "player/demo/HostServices.h"

#include <algorithm>
#include <cstring>

#include "base/BusyHold.h"
#include "engine/mix/MixerKernel.h"
#include "engine/song/Song.h"
#include "player/archive/Archiver.h"
#include "player/demo/DemoManager.h"
#include "player/fonts/Fonts.h"
#include "player/graphics/SpriteSheets.h"
#include "player/screen/Frame.h"

namespace {

// The scopes open on this thread, innermost first (linked by outer_).
thread_local CHostServicesScope* innermost = nullptr;

// The table holds this array's address, so SetHostTempDirectory changes what classes read.
char TempDir[DeferOpenPathMax] = "/tmp/";
// The table holds this value's address, not a copy.
int32_t OutputRate = 44100;

// Every service reaches the manager through here, so each call resolves afresh from the thread's
// innermost scope.
CDemoManager* Manager() { return HostServicesManager(); }
// The manager's player; outside every scope no player's.
PlayerFaces Player() { return Manager() ? Manager()->Player() : PlayerFaces{}; }
IPlayerControl& Control() { return *Player().control; }
IPlayerView& View() { return *Player().view; }
const CArchiverBindings* Archivers() { return Manager() ? Manager()->Archivers() : nullptr; }
IWindowHost* Window() { return HostServicesWindow(); }

// --- values and text ---

void SetScreenPalette(uint8_t* palette) {
  if (IWindowHost* window = Window(); window && palette) window->SetScreenPalette(palette);
}

int32_t PutText(int32_t x, int32_t y, const char* text, int32_t font) {
  return PutTextByNumber(x, y, text, font);
}

int32_t PutKanjiText(int32_t x, int32_t y, const char* text, int32_t colour, int32_t font) {
  return PutKanjiTextByNumber(x, y, text, colour, font);
}

int32_t PutTextTo(uint8_t* dst, const char* text, int32_t font) {
  return dst ? PutTextToByNumber(dst, text, font) : 0;
}

int32_t PutKanjiTextTo(uint8_t* dst, const char* text, int32_t colour, int32_t font) {
  return dst ? PutKanjiTextToByNumber(dst, text, colour, font) : 0;
}

int32_t PutKanjiTabText(int32_t x, int32_t y, const char* text, int32_t colour, int32_t font) {
  return PutKanjiTabTextByNumber(x, y, text, colour, font);
}

// --- player ---

int32_t PlayFile(const char* path, int32_t formatId) {
  // A null path would restart the current song: not what a caller means.
  if (!path) return 0;
  // As a dropped file: one that does not load leaves the song playing, and
  // the answer tells the caller (the file selector says "Load Song Error!").
  return OpenChosenFile(Player(), path, formatId) ? 0 : 1;
}

void StopPlay(int32_t mode) { Control().Stop(mode); }
void PauseToggle() { Control().Pause(); }

SongRecord* GetSong() { return View().GetCurrentSong(); }
const int16_t* GetPlayingBlock() { return View().GetPlayingBlock(); }
int32_t GetBlockLength() { return View().GetBlockLength(); }
int32_t GetPlayerFlags() { return View().GetPlayerFlags(); }
int32_t GetRenderTime() { return View().GetRenderTime(); }

int32_t ReadScope(int16_t* dst, int32_t count, int32_t step, int32_t channel) {
  // A null buffer or a negative count answers 0 before the view is reached; count 0 still goes
  // through.
  if (!dst || count < 0) return 0;
  return View().ReadScope(dst, count, step, channel);
}

// Options are numbered 0 to 63: index 64 or -1 answers 0 in both GetOption and SetOption.
bool IsOption(int32_t index) { return index >= 0 && index < 64; }

int32_t GetOption(int32_t index, int32_t* value) {
  if (!IsOption(index) || !value) return 0;
  return Control().GetOption(index, value);
}

int32_t SetOption(int32_t index, int32_t value) {
  if (!IsOption(index)) return 0;
  return Control().SetOption(index, value);
}

int32_t PlayListCommand(int32_t command, const char* path, int32_t flag) {
  return Control().PlayListCommand(command, path, flag);
}

void RefreshLoader() { Control().RefreshLoader(); }

// --- instances, timers and archives ---

CDemoInstance* Found(const char* name) {
  CDemoManager* manager = Manager();
  // The name becomes an index through the manager's list, and the index an instance.
  return manager ? manager->GetInstance(manager->List().Find(name)) : nullptr;
}

// The second argument is ignored; FindDemo answers the instance's Handle(), FindDemoHandle its
// binding's.
CDemoInstance* FindDemo(const char* name, int32_t) {
  CDemoInstance* instance = Found(name);
  return instance ? instance->Handle() : nullptr;
}

void* FindDemoHandle(const char* name, int32_t) {
  CDemoInstance* instance = Found(name);
  return instance ? instance->binding.Handle() : nullptr;
}

void* GetMainWindow() { return Window() ? Window()->GetMainWindow() : nullptr; }

intptr_t SendDemoMessage(CDemoInstance* instance, int32_t message, intptr_t a, intptr_t b) {
  return Manager() ? Manager()->SendDemoMessage(instance, message, a, b) : 0;
}

CArchiver* GetArchiverEntry(int32_t kind) { return Archivers() ? Archivers()->Get(kind) : nullptr; }

const char* ExtractMemberEntry(const char* memberPath, char* out) {
  return memberPath && out ? ExtractArchiveMember(Archivers(), memberPath, out) : nullptr;
}

const char* ExtractArchiveEntry(char* path) {
  return path && Archivers() ? Archivers()->ExtractArchive(path) : nullptr;
}

int32_t StartTimer(DemoTimerProc callback, int32_t milliseconds, void* context) {
  return Manager() ? Manager()->StartTimer(callback, milliseconds, context) : 0;
}

int32_t StopTimer(DemoTimerProc callback) { return Manager() ? Manager()->StopTimer(callback) : 0; }

int32_t LoadGuestDemo(const char* path) { return Manager() ? Manager()->LoadGuestDemo(path) : 0; }

CDemoInstance* GetDemo(int32_t index) {
  CDemoInstance* instance = Manager() ? Manager()->GetInstance(index) : nullptr;
  return instance ? instance->Handle() : nullptr;
}

int32_t PutDemo(int32_t slot, int32_t x, int32_t y) {
  // This entry always passes -1 as the last argument; without a manager the answer is -1, not 0.
  return Manager() ? Manager()->PutDemo(slot, x, y, -1) : -1;
}

int32_t RemoveDemo(int32_t index) { return Manager() ? Manager()->RemoveDemo(index) : 0; }

int32_t DeferOpenFile(const char* path) { return Manager() ? Manager()->DeferOpenFile(path) : 0; }

CCommandQueue* GetCommandQueue() { return Control().GetCommandQueue(); }

// --- palette and sprites ---

int32_t AllocPalette(int32_t count) { return count > 0 && count < 256 ? 256 - count : -1; }

// AllocPalette answers the first index of the top count entries, so count 16 gives 240 for 240 to
// 255; 0, negative or 256 and up give -1. FreePalette has nothing to undo.
void FreePalette(int32_t) {}

int32_t LoadBmpPalette(const char* path, uint8_t* dst, int32_t pixelOffset, int32_t count) {
  if (!path) return 0;
  // At most the 256 entries a palette has; the pixels are read and dropped.
  const int32_t colours = count == -1 ? -1 : std::clamp(count, 0, 256);
  // The clamp above leaves -1 as it is and turns 300 into 256 and -5 into 0.
  CSprite bitmap;
  return bitmap.LoadBmp(path, dst, pixelOffset, colours);
}

SpriteArray* NewSpritesEntry(int32_t count) { return NewSprites(count); }
void DeleteSpritesEntry(SpriteArray* sprites) { DeleteSprites(sprites); }

void DrawSprite(SpriteArray* sprites, int32_t index, int32_t x, int32_t y) {
  // When SpriteAt gives null for the array and index, nothing is drawn; the other sprite drawers
  // below do the same.
  if (const CSprite* sprite = SpriteAt(sprites, index)) sprite->Draw(x, y);
}

void DrawSpriteTo(SpriteArray* sprites, int32_t index, uint8_t* dst) {
  if (const CSprite* sprite = SpriteAt(sprites, index); sprite && dst) sprite->DrawTo(dst);
}

int32_t LoadSpriteSheet(const char* path, int32_t paletteOffset) {
  // Loads the one shared sheet with no palette destination and 0 colours; CutSprite encodes from
  // that same sheet, so its result depends on the sheet loaded last.
  return path ? SourceBitmap(SharedSheetBitmap)->LoadBmp(path, nullptr, paletteOffset, 0) : 0;
}

int32_t CutSprite(SpriteArray* sprites, int32_t index, int32_t* rect, int32_t paletteOffset) {
  CSprite* sprite = SpriteAt(sprites, index);
  return sprite ? sprite->Encode(*SourceBitmap(SharedSheetBitmap), rect, paletteOffset) : 0;
}

int32_t BuildSpriteTable(SpriteArray* sprites, int32_t* rows) {
  // Kind 0 means the shared sheet, written into the caller's own table.
  for (int32_t i = 0; rows && i < SpriteTableMaxRows; ++i) {
    // Each row is SpriteTableRowWords words; a negative first word ends the table, else at most
    // SpriteTableMaxRows rows are looked at. Example: a row starting {3, 0} becomes {3,
    // SharedSheetBitmap} in the caller's own memory.
    int32_t* row = rows + size_t(i) * SpriteTableRowWords;
    if (row[0] < 0) break;
    if (row[1] == 0) row[1] = SharedSheetBitmap;
  }
  // A null table reaches BuildSprites unchanged, the loop having skipped it.
  return BuildSprites(rows, sprites);
}

void DrawSpriteLeftClip(SpriteArray* sprites, int32_t index, int32_t x, int32_t y, int32_t limit,
                        int32_t maxRows) {
  if (const CSprite* sprite = SpriteAt(sprites, index)) sprite->DrawLeftPart(x, y, limit, maxRows);
}

void DrawSpriteWindow(SpriteArray* sprites, int32_t index, int32_t x, int32_t y, int32_t left,
                      int32_t firstRow, int32_t right, int32_t lastRow) {
  if (const CSprite* sprite = SpriteAt(sprites, index))
    sprite->DrawWindow(x, y, left, firstRow, right, lastRow);
}

// --- voice renderers ---

int32_t ReplaceAttachment(int32_t slot, const char* path) {
  const PlayerFaces player = Player();
  CSong* song = player.view->GetCurrentSong();
  // A missing song or an empty slot answers -1 before the hold is taken.
  if (!song || !song->GetAttachment(slot)) return -1;
  // Taken by compare-exchange: a render step that takes it at the same
  // moment wins, and this waits for the next gap between steps.
  IPlayerOutput& output = *player.output;
  CBusyHold::Wait([&output] { return output.TryTakeSongBusy(); },
                  "replacing a voice renderer waits for a render step to end");
  // Through the song, so that the library is counted in its cache.
  const int32_t loaded = song->LoadAttachment(slot, path);
  // Only a load that answers nonzero re-applies the song's own amplify; the hold is released after
  // either result.
  if (loaded) song->SetAmplify(song->amplify);
  output.ReleaseSongBusy();
  return loaded;
}

// Values shared by pointer (gain, amplify, palette, temporary directory, output rate, screen pitch
// and lines) are read live by classes; frameStats stays null and one is fixed at 1.
CallBackTable MakeTable() {
  CallBackTable t = {};
  t.mixGain = reinterpret_cast<int32_t*>(&MixGain);
  t.mixAmplify = reinterpret_cast<double*>(&MixAmplify);
  t.palette = Frame.palette;
  t.SetScreenPalette = SetScreenPalette;
  t.PutText = PutText;
  t.PutKanjiText = PutKanjiText;
  t.frameStats = nullptr;
  t.hostVersion = CallBackHostVersion;
  t.tempDir = TempDir;
  t.outputRate = &OutputRate;
  t.screenPitch = &Frame.pitch;
  t.screenLines = &Frame.lines;
  t.PutTextTo = PutTextTo;
  t.PutKanjiTextTo = PutKanjiTextTo;
  t.PutKanjiTabText = PutKanjiTabText;
  t.PlayFile = PlayFile;
  t.StopPlay = StopPlay;
  t.PauseToggle = PauseToggle;
  t.GetSong = GetSong;
  t.GetPlayingBlock = GetPlayingBlock;
  t.GetBlockLength = GetBlockLength;
  t.GetPlayerFlags = GetPlayerFlags;
  t.GetRenderTime = GetRenderTime;
  t.ReadScope = ReadScope;
  t.GetOption = GetOption;
  t.SetOption = SetOption;
  t.PlayListCommand = PlayListCommand;
  t.RefreshLoader = RefreshLoader;
  t.FindDemo = FindDemo;
  t.FindDemoHandle = FindDemoHandle;
  t.GetMainWindow = GetMainWindow;
  t.SendDemoMessage = SendDemoMessage;
  t.GetArchiver = GetArchiverEntry;
  t.ExtractArchiveMember = ExtractMemberEntry;
  t.ExtractArchive = ExtractArchiveEntry;
  t.StartTimer = StartTimer;
  t.StopTimer = StopTimer;
  t.LoadGuestDemo = LoadGuestDemo;
  t.GetDemo = GetDemo;
  t.PutDemo = PutDemo;
  t.RemoveDemo = RemoveDemo;
  t.DeferOpenFile = DeferOpenFile;
  t.GetCommandQueue = GetCommandQueue;
  t.one = 1;
  t.AllocPalette = AllocPalette;
  t.FreePalette = FreePalette;
  t.LoadBmpPalette = LoadBmpPalette;
  t.NewSprites = NewSpritesEntry;
  t.DeleteSprites = DeleteSpritesEntry;
  t.DrawSprite = DrawSprite;
  t.DrawSpriteTo = DrawSpriteTo;
  t.LoadSpriteSheet = LoadSpriteSheet;
  t.CutSprite = CutSprite;
  t.BuildSpriteTable = BuildSpriteTable;
  t.DrawSpriteLeftClip = DrawSpriteLeftClip;
  t.DrawSpriteWindow = DrawSpriteWindow;
  t.ReplaceAttachment = ReplaceAttachment;
  return t;
}

}  // namespace

CallBackTable& HostCallBacks() {
  // A function-local static: built by the first call, the same table on every later call.
  static CallBackTable table = MakeTable();
  return table;
}

// Pushes itself on this thread's list; services called on another thread do not see it.
CHostServicesScope::CHostServicesScope(CDemoManager& manager) : manager_(manager), outer_(innermost) {
  innermost = this;
}

CHostServicesScope::~CHostServicesScope() {
  // Scopes close innermost first; one closed while an inner one is still
  // open (held by objects that end in another order) is unlinked where it
  // lies.
  if (innermost == this) {
    innermost = outer_;
    return;
  }
  // Example: with C inside B inside A open and B closing first, C's outer_ becomes A. A scope not
  // found in the list is left alone.
  for (CHostServicesScope* scope = innermost; scope; scope = scope->outer_)
    if (scope->outer_ == this) {
      scope->outer_ = outer_;
      return;
    }
}

// Null outside every scope on this thread.
CDemoManager* HostServicesManager() { return innermost ? &innermost->manager_ : nullptr; }

IWindowHost* HostServicesWindow() {
  const CDemoManager* manager = HostServicesManager();
  return manager ? manager->Window() : nullptr;
}

IPlayerView& HostServicesView() { return View(); }

void SetHostTempDirectory(const char* dir) {
  if (!dir) return;
  // At most sizeof TempDir - 2 characters are kept, leaving room for an added '/' and the
  // terminator; "/var/tmp" becomes "/var/tmp/", while a trailing '/' or '\\' is kept as it is.
  size_t n = std::min(std::strlen(dir), sizeof TempDir - 2);
  std::memcpy(TempDir, dir, n);
  if (n == 0 || (TempDir[n - 1] != '/' && TempDir[n - 1] != '\\')) TempDir[n++] = '/';
  TempDir[n] = 0;
}
