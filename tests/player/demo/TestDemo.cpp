// A demo library for the host's tests, built in several forms from this one
// source (see CMakeLists.txt): the current form with an exported MessageProc
// or only the record's procedure, three chained records, the older form
// with its seven exports or only Draw, and one without GetInfo. Every call
// is logged to the shared test log, and the log's actions make it call the
// host services from inside any message.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DemoClass.h"
#include "DemoPluginApi.h"
#include "TestDemoApi.h"

#ifndef FIXTURE_NAME
#error FIXTURE_NAME names the fixture
#endif
#ifndef FIXTURE_COLOUR
// Used by FillRect when the shared log's colour is 0.
#define FIXTURE_COLOUR 40
#endif
#ifndef FIXTURE_WIDTH
// Instance size when no record is given to NewInstance.
#define FIXTURE_WIDTH 32
#endif
#ifndef FIXTURE_HEIGHT
#define FIXTURE_HEIGHT 16
#endif

namespace {

// One placed demo: position from WM_MOVE, size from WM_SIZE, index from DemoMsgInserted and shown
// from DemoMsgShow; classNo picks the source it logs as.
struct Instance {
  int32_t id;
  int32_t x, y, width, height;
  int32_t index;
  int32_t shown;
  int32_t classNo;
  char name[40];
};

// Set by DemoMsgSetCallBack, or by GetCallBack in the older form; each action checks it for null
// before calling the host.
CallBackTable* Table = nullptr;
// Ids start at 1, so an id of 0 in the log means no instance.
int32_t NextId = 0;
// Set by ActKeepHandle and sent to by ActSendStale; it is not cleared when the instance it names
// is removed.
CDemoInstance* Kept = nullptr;
// Lies in the library's own data: unmapped once the library is unloaded.
uint8_t OwnPalette[256 * 4];

TestDemoLog& Log() { return *TestDemoSharedLog(); }

// The source a class logs as: the fixture's name, with the class number
// after it for chained classes.
void SourceOf(int32_t classNo, char* out, size_t size) {
#ifdef FIXTURE_CHAIN
  // With FIXTURE_NAME x, class 2 logs as x2.
  std::snprintf(out, size, "%s%d", FIXTURE_NAME, int(classNo));
#else
  (void)classNo;
  std::snprintf(out, size, "%s", FIXTURE_NAME);
#endif
}

// True when no record override is active or the active one names this source; callers that apply
// an override also check used.
bool Mine(const char* source) { return !Log().record.used || std::strcmp(Log().record.source, source) == 0; }

// out holds ClassNameSize bytes.
constexpr size_t ClassNameSize = 24;
// The override's class name when one is set for this source, else the source in capitals, e.g.
// "demo" becomes "DEMO"; snprintf cuts the result to size.
void ClassName(int32_t classNo, char* out, size_t size) {
  char source[ClassNameSize];
  SourceOf(classNo, source, sizeof source);
  if (Log().record.used && Mine(source) && Log().record.className[0]) {
    std::snprintf(out, size, "%s", Log().record.className);
    return;
  }
  std::snprintf(out, size, "%s", source);
  for (char* p = out; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
}

// Logs under the class's source with the instance's id, or 0 without an instance.
void Record(int32_t classNo, int32_t message, const Instance* instance, intptr_t a, intptr_t b) {
  char source[32];
  SourceOf(classNo, source, sizeof source);
  TestDemoRecord(source, message, instance ? instance->id : 0, a, b);
}

// The list index of the instance named name, -1 when none.
int32_t IndexOfNamed(const char* name) {
  if (!Table) return -1;
  CDemoInstance* found = Table->FindDemo(name, 0);
  if (!found) return -1;
  // Scans list entries 0 to 255 for the handle FindDemo gave.
  for (int32_t i = 0; i < 256; ++i)
    if (Table->GetDemo(i) == found) return i;
  return -1;
}

int32_t TimerCallback(void* context);

// Runs the actions the log holds for this message; true with *answer set
// when one of them says what to answer.
bool RunActions(int32_t classNo, int32_t message, Instance* instance, intptr_t* answer) {
  char source[32];
  SourceOf(classNo, source, sizeof source);
  bool answered = false;
  for (TestDemoAction& action : Log().actions) {
    // times 0 means used up; a negative times, such as the default -1, never counts down, so that
    // action runs on every match.
    if (!action.used || action.trigger != message || action.times == 0) continue;
    // An empty source matches every class, a nonzero instance only the instance with that id.
    if (action.source[0] && std::strcmp(action.source, source) != 0) continue;
    if (action.instance && (!instance || instance->id != action.instance)) continue;
    if (action.times > 0) --action.times;
    intptr_t result = 0;
    switch (action.kind) {
      // Sets the answer and skips the log entry below; later actions still run, so the last
      // answering action wins.
      case ActAnswer:
        *answer = action.arg1;
        answered = true;
        continue;
      case ActRemoveSelf:
        result = instance && Table ? Table->RemoveDemo(IndexOfNamed(instance->name)) : -1;
        break;
      case ActRemoveIndex:
        result = Table ? Table->RemoveDemo(int32_t(action.arg1)) : -1;
        break;
      case ActRemoveNamed: {
        const int32_t index = IndexOfNamed(action.text);
        result = Table && index >= 0 ? Table->RemoveDemo(index) : -1;
        break;
      }
      case ActLoadGuest:
        result = Table ? Table->LoadGuestDemo(action.text) : -1;
        break;
      case ActPutDemo:
        result =
            Table ? Table->PutDemo(int32_t(action.arg1), int32_t(action.arg2), int32_t(action.arg3)) : -1;
        break;
      case ActStartTimer:
        result = Table ? Table->StartTimer(TimerCallback, int32_t(action.arg1), instance) : -1;
        break;
      case ActStopTimer:
        result = Table ? Table->StopTimer(TimerCallback) : -1;
        break;
      case ActSendNamed:
        result = Table ? Table->SendDemoMessage(Table->FindDemo(action.text, 0), int32_t(action.arg1),
                                                action.arg2, action.arg3)
                       : -1;
        break;
      case ActReadKey:
        result = GetKeyState(int32_t(action.arg1));
        break;
      case ActKeepHandle:
        Kept = Table ? Table->FindDemo(action.text, 0) : nullptr;
        result = Kept != nullptr;
        break;
      case ActFileHere:
        result = access(action.text, R_OK) == 0;
        break;
      case ActRemoveAll:
        result = Table ? Table->RemoveDemo(-1) : -1;
        break;
      case ActOwnPalette:
        // Fills the palette with arg1 + i cut to a byte: arg1 = 10 gives 10, 11, ... wrapping at
        // 256.
        for (size_t i = 0; i < sizeof OwnPalette; ++i) OwnPalette[i] = uint8_t(action.arg1 + intptr_t(i));
        if (Table && Table->SetScreenPalette) Table->SetScreenPalette(OwnPalette);
        result = Table != nullptr;
        break;
      case ActSendStale:
        result = Table ? Table->SendDemoMessage(Kept, DemoMsgUser, 1, 2) : -1;
        break;
      default:
        break;
    }
    // Each action other than ActAnswer logs its result as message -100 - kind, e.g. kind 3 as
    // -103.
    Record(classNo, -100 - action.kind, instance, result, 0);
  }
  return answered;
}

// Clips the instance's rectangle to the screen's pitch and lines: an instance at x = -4, width 32
// fills columns 0 to 27. Reads Table, so it must be set whenever a surface with pixels comes.
void FillRect(const DemoSurface* surface, const Instance& instance, int32_t colour) {
  if (!surface || !surface->pixels) return;
  const int32_t w = *Table->screenPitch;
  const int32_t h = *Table->screenLines;
  for (int32_t y = std::max(instance.y, 0); y < std::min(instance.y + instance.height, h); ++y)
    for (int32_t x = std::max(instance.x, 0); x < std::min(instance.x + instance.width, w); ++x)
      surface->pixels[surface->rows[y] + x] = uint8_t(colour);
}

// Size comes from the record, else the fixture's defaults; index stays -1 until DemoMsgInserted.
Instance* NewInstance(int32_t classNo, const DemoInfo* record) {
  auto* instance = new Instance{};
  instance->id = ++NextId;
  instance->classNo = classNo;
  instance->width = record ? record->width : FIXTURE_WIDTH;
  instance->height = record ? record->height : FIXTURE_HEIGHT;
  instance->index = -1;
  char base[ClassNameSize];
  char source[32];
  SourceOf(classNo, source, sizeof source);
  if (Log().record.used && Mine(source) && Log().record.instanceName[0])
    std::snprintf(base, sizeof base, "%s", Log().record.instanceName);
  else
    ClassName(classNo, base, sizeof base);
  // Base name plus id, e.g. "DEMO3", cut to 39 characters.
  std::snprintf(instance->name, sizeof instance->name, "%s%d", base, int(instance->id));
  // An override instance name of 16 or more characters is used as it stands, without the id.
  if (Log().record.used && Mine(source) && std::strlen(Log().record.instanceName) >= 16)
    std::snprintf(instance->name, sizeof instance->name, "%s", Log().record.instanceName);
  return instance;
}

// Each build form defines this, giving the record a class's instances are sized from.
const DemoInfo* RecordOf(int32_t classNo);

// The message is logged first and the actions run before any bookkeeping, so actions see the
// instance as it was before this message.
[[maybe_unused]] intptr_t Proc(int32_t classNo, void* handle, int32_t message, intptr_t a, intptr_t b) {
  auto* instance = static_cast<Instance*>(handle);
  Record(classNo, message, instance, a, b);
  intptr_t answer = 0;
  const bool answered = RunActions(classNo, message, instance, &answer);
  // A refused start or create does nothing else; any other message keeps
  // its bookkeeping and answers as told.
  if (answered && (message == DemoMsgStaticCreate || message == DemoMsgCreate)) return answer;
  intptr_t result = 0;
  switch (message) {
    case DemoMsgStaticCreate: {
      TestDemoLog& log = Log();
      // Records whether StaticCreate got an argument and copies its text, empty when none.
      log.argumentGiven = a != 0;
      std::snprintf(log.argument, sizeof log.argument, "%s", a ? reinterpret_cast<const char*>(a) : "");
      result = 1;
      break;
    }
    case DemoMsgSetCallBack:
      Table = reinterpret_cast<CallBackTable*>(a);
      break;
    case DemoMsgStaticDestroy:
      break;
    case DemoMsgGetName:
      if (instance) {
        CopyDemoName(a, b, instance->name);
      } else {
        char name[ClassNameSize];
        ClassName(classNo, name, sizeof name);
        CopyDemoName(a, b, name);
      }
      result = 1;
      break;
    case DemoMsgCreate:
      // The new Instance's address becomes the handle the host passes back.
      result = reinterpret_cast<intptr_t>(NewInstance(classNo, RecordOf(classNo)));
      break;
    case DemoMsgDestroy:
      // Deleted even when an action answered, and 0 is answered regardless.
      delete instance;
      return 0;
    case WM_MOVE:
      // x from the low word of b, y from its high word read as signed.
      if (instance) instance->x = LowWord(b), instance->y = SignedHighWord(b);
      break;
    case WM_SIZE:
      if (instance) instance->width = LowWord(b), instance->height = SignedHighWord(b);
      break;
    case DemoMsgInserted:
      if (instance) instance->index = int32_t(a);
      break;
    case DemoMsgShow:
      if (instance) instance->shown = int32_t(a);
      break;
    case WM_KEYDOWN:
      // Ctrl as plug-ins read it: straight from the host program.
      Record(classNo, TestCallKeyState, instance, VK_CONTROL, GetKeyState(VK_CONTROL));
      break;
    case DemoMsgDraw:
      if (instance) {
        FillRect(reinterpret_cast<const DemoSurface*>(a), *instance,
                 Log().colour ? Log().colour : FIXTURE_COLOUR);
        // Draws the instance's name one pixel in from its corner.
        if (Table) Table->PutText(instance->x + 1, instance->y + 1, instance->name, 1);
      }
      break;
    case DemoMsgUser:
      // Answers a + b, e.g. 5 and 6 give 11.
      result = a + b;
      break;
    default:
      break;
  }
  // An answering action overrides the answer, but the bookkeeping above has still been done.
  return answered ? answer : result;
}

// context is the instance given to StartTimer; the timer answers 1 unless an action answers
// something else.
int32_t TimerCallback(void* context) {
  auto* instance = static_cast<Instance*>(context);
  const int32_t classNo = instance ? instance->classNo : 0;
  Record(classNo, TestCallTimer, instance, 0, 0);
  intptr_t answer = 1;
  RunActions(classNo, TestCallTimer, instance, &answer);
  return int32_t(answer);
}

// Applies the active override for this source: size, width and height only when nonzero, flags,
// recordSizes[2] and the three params always.
[[maybe_unused]] void Override(DemoInfo& info, int32_t classNo) {
  char source[32];
  SourceOf(classNo, source, sizeof source);
  const TestDemoRecordOverride& o = Log().record;
  if (!o.used || !Mine(source)) return;
  if (o.size) info.size = o.size;
  info.flags = o.flags;
  info.recordSizes[2] = o.recordSize2;
  if (o.width) info.width = o.width;
  if (o.height) info.height = o.height;
  for (int i = 0; i < 3; ++i) info.params[i] = o.params[i];
}

}  // namespace

// Exported so the host's tests read the very log this library writes.
TOLV_DEMO_EXPORT TestDemoLog* TestDemoGetLog() { return TestDemoSharedLog(); }

#if defined(FIXTURE_CHAIN)

namespace {
// One procedure per chained class, each fixing its class number for Proc.
intptr_t ChainProc0(void* h, int32_t m, intptr_t a, intptr_t b) { return Proc(0, h, m, a, b); }
intptr_t ChainProc1(void* h, int32_t m, intptr_t a, intptr_t b) { return Proc(1, h, m, a, b); }
intptr_t ChainProc2(void* h, int32_t m, intptr_t a, intptr_t b) { return Proc(2, h, m, a, b); }
// One class of the chain: its title, its procedure and the class after it.
constexpr DemoInfo ChainRecord(const char* title, DemoMessageProc proc, const DemoInfo* next) {
  return {
      .size = DemoInfoSize,
      .recordSizes = {},
      .flags = 0,
      .kind = 0,
      .title = title,
      .author = "tests",
      .description = "",
      .width = FIXTURE_WIDTH,
      .height = FIXTURE_HEIGHT,
      .params = {},
      .messageProc = proc,
      .next = next,
      .reserved = {},
  };
}
// Each record points to the next and the last to nothing; constinit fixes these pointers before
// any code runs.
constinit DemoInfo Records[3] = {
    ChainRecord("chain 0", ChainProc0, &Records[1]),
    ChainRecord("chain 1", ChainProc1, &Records[2]),
    ChainRecord("chain 2", ChainProc2, nullptr),
};
const DemoInfo* RecordOf(int32_t classNo) { return &Records[classNo]; }
}  // namespace

// The argument is ignored; the head of the chain is returned.
TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) {
  TestDemoRecord(FIXTURE_NAME, TestCallGetInfo, 0, 0, 0);
  return &Records[0];
}

#elif defined(FIXTURE_OLD_FORM)

namespace {
OldDemoInfo Record84 = {
    .size = OldDemoInfoSize,
    .flags = 0,
    .kind = 257,
    .title = "old form",
    .author = "tests",
    .description = "",
    .width = FIXTURE_WIDTH,
    .height = FIXTURE_HEIGHT,
    .params = {},
    .ignored = {},
};
// Rebuilt on every call with only width and height set, so older-form instances take Record84's
// size.
DemoInfo Converted;
const DemoInfo* RecordOf(int32_t) {
  Converted = DemoInfo{};
  Converted.width = Record84.width;
  Converted.height = Record84.height;
  return &Converted;
}
}  // namespace

// Runs the override on a zeroed record and copies back flags, params, and width and size when
// nonzero; height is not copied.
TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) {
  TestDemoRecord(FIXTURE_NAME, TestCallGetInfo, 0, 0, 0);
  DemoInfo wide = {};
  wide.flags = Record84.flags;
  Override(wide, 0);
  Record84.flags = wide.flags;
  if (wide.width) Record84.width = wide.width;
  for (int i = 0; i < 3; ++i) Record84.params[i] = wide.params[i];
  if (wide.size) Record84.size = wide.size;
  return reinterpret_cast<const DemoInfo*>(&Record84);
}

// Logs TestCallWrongProc when the host calls Draw.
TOLV_DEMO_EXPORT void Draw() { TestDemoRecord(FIXTURE_NAME, TestCallWrongProc, 0, 0, 0); }

#ifndef FIXTURE_DRAW_ONLY
// Answers 1 unless an action for TestCallStaticCreate answers otherwise.
TOLV_DEMO_EXPORT int32_t StaticCreate() {
  TestDemoRecord(FIXTURE_NAME, TestCallStaticCreate, 0, 0, 0);
  intptr_t answer = 1;
  RunActions(0, TestCallStaticCreate, nullptr, &answer);
  return int32_t(answer);
}
TOLV_DEMO_EXPORT void GetCallBack(CallBackTable* table) {
  TestDemoRecord(FIXTURE_NAME, TestCallGetCallBack, 0, reinterpret_cast<intptr_t>(table), 0);
  Table = table;
}
TOLV_DEMO_EXPORT intptr_t MessageProc(void* h, int32_t m, intptr_t a, intptr_t b) {
  return Proc(0, h, m, a, b);
}
// Logs the argument pointer and the second parameter, then makes an instance as DemoMsgCreate
// does.
TOLV_DEMO_EXPORT void* Create(void* argument, int32_t zero) {
  TestDemoRecord(FIXTURE_NAME, TestCallCreate, 0, reinterpret_cast<intptr_t>(argument), zero);
  return NewInstance(0, RecordOf(0));
}
TOLV_DEMO_EXPORT void Destroy(void* handle) {
  auto* instance = static_cast<Instance*>(handle);
  TestDemoRecord(FIXTURE_NAME, TestCallDestroy, instance ? instance->id : 0, 0, 0);
  delete instance;
}
// Clears the table, so actions run afterwards make no host calls.
TOLV_DEMO_EXPORT void StaticDestroy() {
  TestDemoRecord(FIXTURE_NAME, TestCallStaticDestroy, 0, 0, 0);
  Table = nullptr;
}
#endif

#else  // the current form

namespace {
// With FIXTURE_EXPORT_PROC it only logs TestCallWrongProc and answers 0; otherwise it forwards to
// Proc as class 0.
intptr_t RecordProc(void* h, int32_t m, intptr_t a, intptr_t b) {
#ifdef FIXTURE_EXPORT_PROC
  // The export takes precedence: this one must never be called.
  TestDemoRecord(FIXTURE_NAME, TestCallWrongProc, 0, m, 0);
  return 0;
#else
  return Proc(0, h, m, a, b);
#endif
}
[[maybe_unused]] DemoInfo Base = {
    .size = DemoInfoSize,
    .recordSizes = {},
    .flags = 0,
    .kind = 256,
    .title = "new form",
    .author = "tests",
    .description = "",
    .width = FIXTURE_WIDTH,
    .height = FIXTURE_HEIGHT,
    .params = {},
    .messageProc = RecordProc,
    .next = nullptr,
    .reserved = {},
};
// A copy of Base with the override applied on each GetInfo; RecordOf returns it, so instances take
// the overridden size.
DemoInfo Current;
const DemoInfo* RecordOf(int32_t) { return &Current; }
}  // namespace

#ifndef FIXTURE_NO_GETINFO
TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) {
  TestDemoRecord(FIXTURE_NAME, TestCallGetInfo, 0, 0, 0);
  Current = Base;
  Override(Current, 0);
  return &Current;
}
#else
// This form exports StaticDestroy only so that a call to it can be logged.
TOLV_DEMO_EXPORT void StaticDestroy() { TestDemoRecord(FIXTURE_NAME, TestCallStaticDestroy, 0, 0, 0); }
#endif

#ifdef FIXTURE_EXPORT_PROC
// The exported procedure, forwarding to Proc as class 0.
TOLV_DEMO_EXPORT intptr_t MessageProc(void* h, int32_t m, intptr_t a, intptr_t b) {
  return Proc(0, h, m, a, b);
}
#endif

#endif
