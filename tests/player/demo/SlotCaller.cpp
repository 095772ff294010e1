// A demo library built from include/ alone that reaches every slot of the
// host services table by its index, as separately built plug-ins do. Sent
// DemoMsgUser with a = an array of CallBackSlotCount results, it calls each
// function slot with fixed arguments (see the test) and stores its answer
// (void entries store SlotCallerVoid), and stores every other slot's word.
#include <cstring>

#include "DemoClass.h"
#include "DemoPluginApi.h"

// Stored as the answer of every slot whose function returns nothing, so each called void entry
// leaves this fixed value in the results.
constexpr intptr_t SlotCallerVoid = 0x7E57;

namespace {

// The host services table, stored when the class gets DemoMsgSetCallBack; Call and CallAll read
// through it, so DemoMsgUser must come after that message.
CallBackTable* Table = nullptr;
int32_t Instances = 0;
char Out[1024];
int16_t Scope[4];
uint8_t Colours[16];
// BuildSpriteTable's rows; the second row starts with -1.
int32_t Rows[2][11] = {{5, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0}, {-1}};
int32_t Rect[4] = {0, 0, 1, 1};
// Starts at -1, so a GetOption call that writes nothing shows up as its result times 1000, minus
// 1.
int32_t OptionValue = -1;

// The timer procedure given to StartTimer; StopTimer is passed the same function to name the timer
// to stop.
int32_t Timer(void*) { return 0; }

template <typename Fn>
Fn At(void* const* slots, int index) {
  // The table is read as an array of pointer-sized words, so slot index is simply the index-th
  // word, cast to the signature that slot's case expects.
  return reinterpret_cast<Fn>(slots[index]);
}

// Calls slot i with fixed arguments and turns its answer into a word; sprites is the array CallAll
// made, given to the drawing slots.
intptr_t Call(void* const* slots, int i, void* self, SpriteArray* sprites) {
  // Read before the switch so the default case can hand back the slot's own word.
  void* const word = slots[i];
  switch (i) {
    case CbSlotSetScreenPalette:
      // Gives the host back the table's own palette.
      At<void (*)(uint8_t*)>(slots, i)(Table->palette);
      return SlotCallerVoid;
    case CbSlotPutText:
      return At<int32_t (*)(int32_t, int32_t, const char*, int32_t)>(slots, i)(1, 2, "A", 1);
    case CbSlotPutKanjiText:
      return At<int32_t (*)(int32_t, int32_t, const char*, int32_t, int32_t)>(slots, i)(1, 2, "A", 24, 0);
    case CbSlotPutTextTo:
      return At<int32_t (*)(uint8_t*, const char*, int32_t)>(slots, i)(nullptr, "A", 1);
    case CbSlotPutKanjiTextTo:
      return At<int32_t (*)(uint8_t*, const char*, int32_t, int32_t)>(slots, i)(nullptr, "A", 24, 0);
    case CbSlotPutKanjiTabText:
      return At<int32_t (*)(int32_t, int32_t, const char*, int32_t, int32_t)>(slots, i)(1, 2, "A\tB", 24, 0);
    case CbSlotPlayFile:
      return At<int32_t (*)(const char*, int32_t)>(slots, i)("song.mod", 0x101);
    case CbSlotStopPlay:
      At<void (*)(int32_t)>(slots, i)(10);
      return SlotCallerVoid;
    case CbSlotPauseToggle:
      At<void (*)()>(slots, i)();
      return SlotCallerVoid;
    case CbSlotGetSong:
      return reinterpret_cast<intptr_t>(At<SongRecord* (*)()>(slots, i)());
    case CbSlotGetPlayingBlock:
      return reinterpret_cast<intptr_t>(At<const int16_t* (*)()>(slots, i)());
    case CbSlotGetBlockLength:
    case CbSlotGetPlayerFlags:
    case CbSlotGetRenderTime:
      return At<int32_t (*)()>(slots, i)();
    case CbSlotReadScope:
      return At<int32_t (*)(int16_t*, int32_t, int32_t, int32_t)>(slots, i)(Scope, 4, 65536, 0);
    case CbSlotGetOption:
      // Packs the answer and the value written back into one word: an answer of 1 with 7 written
      // gives 1007.
      return At<int32_t (*)(int32_t, int32_t*)>(slots, i)(33, &OptionValue) * 1000 + OptionValue;
    case CbSlotSetOption:
      return At<int32_t (*)(int32_t, int32_t)>(slots, i)(5, 9);
    case CbSlotPlayListCommand:
      return At<int32_t (*)(int32_t, const char*, int32_t)>(slots, i)(20, "a.mod", 0);
    case CbSlotRefreshLoader:
      At<void (*)()>(slots, i)();
      return SlotCallerVoid;
    case CbSlotFindDemo:
      return reinterpret_cast<intptr_t>(
          At<CDemoInstance* (*)(const char*, int32_t)>(slots, i)("SLOTCALLER", 0));
    case CbSlotFindDemoHandle:
      // 1 when the handle found for "SLOTCALLER" is this same caller.
      return At<void* (*)(const char*, int32_t)>(slots, i)("SLOTCALLER", 0) == self;
    case CbSlotGetMainWindow:
      return reinterpret_cast<intptr_t>(At<void* (*)()>(slots, i)());
    case CbSlotSendDemoMessage:
      // Sends DemoMsgUser + 1 with 5 and 6 to list entry 0; when that entry is a caller, its Proc
      // answers 5 + 6 = 11.
      return At<intptr_t (*)(CDemoInstance*, int32_t, intptr_t, intptr_t)>(slots, i)(Table->GetDemo(0),
                                                                                     DemoMsgUser + 1, 5, 6);
    case CbSlotGetArchiver:
      return reinterpret_cast<intptr_t>(At<CArchiver* (*)(int32_t)>(slots, i)(0));
    case CbSlotExtractArchiveMember:
      // 1 when the name given back matches "plain.mod".
      return std::strcmp(At<const char* (*)(const char*, char*)>(slots, i)("plain.mod", Out), "plain.mod") ==
             0;
    case CbSlotExtractArchive:
      return reinterpret_cast<intptr_t>(At<const char* (*)(char*)>(slots, i)(nullptr));
    case CbSlotStartTimer:
      // 1 for a positive timer number, 0 otherwise.
      return At<int32_t (*)(DemoTimerProc, int32_t, void*)>(slots, i)(Timer, 1000, nullptr) > 0;
    case CbSlotStopTimer:
      return At<int32_t (*)(DemoTimerProc)>(slots, i)(Timer);
    case CbSlotLoadGuestDemo:
      return At<int32_t (*)(const char*)>(slots, i)("absent.demoplug");
    case CbSlotGetDemo:
      // 1 when list entry 0 is the instance FindDemo finds by class name.
      return At<CDemoInstance* (*)(int32_t)>(slots, i)(0) == Table->FindDemo("SLOTCALLER", 0);
    case CbSlotPutDemo:
      return At<int32_t (*)(int32_t, int32_t, int32_t)>(slots, i)(99, 0, 0);
    case CbSlotRemoveDemo:
      return At<int32_t (*)(int32_t)>(slots, i)(77);
    case CbSlotDeferOpenFile:
      return At<int32_t (*)(const char*)>(slots, i)("next.skin");
    case CbSlotGetCommandQueue:
      return reinterpret_cast<intptr_t>(At<CCommandQueue* (*)()>(slots, i)());
    case CbSlotAllocPalette:
      return At<int32_t (*)(int32_t)>(slots, i)(48);
    case CbSlotFreePalette:
      At<void (*)(int32_t)>(slots, i)(208);
      return SlotCallerVoid;
    case CbSlotLoadBmpPalette:
      return At<int32_t (*)(const char*, uint8_t*, int32_t, int32_t)>(slots, i)("absent.bmp", Colours, 0, 4);
    case CbSlotNewSprites: {
      // The new array is freed through the table straight away, so only whether one was made is
      // returned.
      SpriteArray* made = At<SpriteArray* (*)(int32_t)>(slots, i)(2);
      const intptr_t ok = made != nullptr;
      Table->DeleteSprites(made);
      return ok;
    }
    case CbSlotDeleteSprites:
      At<void (*)(SpriteArray*)>(slots, i)(nullptr);
      return SlotCallerVoid;
    case CbSlotDrawSprite:
      At<void (*)(SpriteArray*, int32_t, int32_t, int32_t)>(slots, i)(sprites, 0, 1, 1);
      return SlotCallerVoid;
    case CbSlotDrawSpriteTo:
      At<void (*)(SpriteArray*, int32_t, uint8_t*)>(slots, i)(sprites, 1, nullptr);
      return SlotCallerVoid;
    case CbSlotLoadSpriteSheet:
      return At<int32_t (*)(const char*, int32_t)>(slots, i)("absent.bmp", 0);
    case CbSlotCutSprite:
      return At<int32_t (*)(SpriteArray*, int32_t, int32_t*, int32_t)>(slots, i)(sprites, 5, Rect, 0);
    case CbSlotBuildSpriteTable:
      // Same packing as GetOption: the answer times 1000 plus Rows[0][1] as it stands after the
      // call.
      return At<int32_t (*)(SpriteArray*, int32_t*)>(slots, i)(sprites, Rows[0]) * 1000 + Rows[0][1];
    case CbSlotDrawSpriteLeftClip:
      At<void (*)(SpriteArray*, int32_t, int32_t, int32_t, int32_t, int32_t)>(slots, i)(sprites, 0, 0, 0, 4,
                                                                                        4);
      return SlotCallerVoid;
    case CbSlotDrawSpriteWindow:
      At<void (*)(SpriteArray*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>(slots, i)(
          sprites, 0, 0, 0, 0, 0, 4, 4);
      return SlotCallerVoid;
    case CbSlotReplaceAttachment:
      return At<int32_t (*)(int32_t, const char*)>(slots, i)(8, "absent.hsp");
    default:
      // Data words and reserved slots: the word itself.
      return reinterpret_cast<intptr_t>(word);
  }
}

// results must hold CallBackSlotCount words; slots are called in index order, and one two-sprite
// array made first and deleted last gives every drawing slot a target.
void CallAll(intptr_t* results, void* self) {
  void* const* slots = reinterpret_cast<void* const*>(Table);
  SpriteArray* sprites = Table->NewSprites(2);
  for (int i = 0; i < CallBackSlotCount; ++i) results[i] = Call(slots, i, self, sprites);
  Table->DeleteSprites(sprites);
}

// One placed caller, numbered in the order of creation.
struct Caller {
  // Callers are numbered from 1 in order of creation.
  int32_t number = ++Instances;

  static constexpr const char* ClassName = "SLOTCALLER";
  // Keeps the table from DemoMsgSetCallBack and answers 1 only to DemoMsgStaticCreate; every other
  // class message answers 0.
  static intptr_t ClassMessage(int32_t message, intptr_t a, intptr_t) {
    if (message == DemoMsgSetCallBack) Table = reinterpret_cast<CallBackTable*>(a);
    return message == DemoMsgStaticCreate ? 1 : 0;
  }
  // DemoMsgUser carries the results array in a; DemoMsgUser + 1 answers a + b, the reply the
  // SendDemoMessage slot is checked against.
  intptr_t Proc(int32_t message, intptr_t a, intptr_t b) {
    switch (message) {
      case DemoMsgUser:
        CallAll(reinterpret_cast<intptr_t*>(a), this);
        return 1;
      case DemoMsgUser + 1:
        return a + b;
      default:
        return 0;
    }
  }
};

// An 8 by 8 record with no procedure of its own and no chained record after it.
const DemoInfo Info = {
    .size = DemoInfoSize,
    .recordSizes = {},
    .flags = 0,
    .kind = 0,
    .title = "slot caller",
    .author = "tests",
    .description = "",
    .width = 8,
    .height = 8,
    .params = {},
    .messageProc = nullptr,
    .next = nullptr,
    .reserved = {},
};

}  // namespace

// The argument is ignored; every call returns the same record.
TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &Info; }

// Every message goes on to TDemoClass<Caller>::Proc with the instance and arguments as given.
TOLV_DEMO_EXPORT intptr_t MessageProc(void* instance, int32_t message, intptr_t a, intptr_t b) {
  return TDemoClass<Caller>::Proc(instance, message, a, b);
}
