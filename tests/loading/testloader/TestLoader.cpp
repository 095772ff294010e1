// A loader plug-in for the tests: it logs every message, answers as the
// tests configure it, records a small song through the record device and
// calls every device operation by its slot index.
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "CSoundDevice.h"
#include "LoaderInfo.h"
#include "SampleDesc.h"
#include "SongRecord.h"
#include "TestLoaderApi.h"
#include "tests/support/SampleDescs.h"

// EXPORT gives the test hooks C linkage and default visibility, so the fixture can look them up by
// their unmangled names.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Every entry point shares this state. TestLoaderConfigure replaces config as a whole, and Proc
// reads it on each message without taking a lock.
TestLoaderConfig config = TestLoaderDefaults;
std::mutex logLock;
std::vector<TestLoaderLogEntry> messages;
// inside counts the threads that are in Proc right now. maxInside keeps the highest count seen,
// and TestLoaderClear resets it.
std::atomic<int32_t> inside{0};
std::atomic<int32_t> maxInside{0};
// info has static storage, so the pointer that GetInfo returns stays valid after the call. Each
// GetInfo call rebuilds it from the current config.
LoaderInfo info;

// --- calling by index: the slot's function from the device's table ---
template <typename R, typename... A>
R Call(void* device, int32_t slot, A... args) {
  // Call treats the first pointer-sized word of device as a table of function pointers. It calls
  // the entry at slot with device first, then args. R and A must match the slot's real signature,
  // because the cast removes all type checking.
  void** table = *static_cast<void***>(device);
  auto fn = reinterpret_cast<R (*)(void*, A...)>(table[slot]);
  return fn(device, args...);
}

intptr_t I(int32_t v) { return v; }
template <typename T>
intptr_t P(T* p) {
  return reinterpret_cast<intptr_t>(p);
}

intptr_t CallSlot(void* d, int32_t kind, int32_t slot, const intptr_t* a, double amplify) {
  // i narrows an argument word to int32_t for the slots that take integers.
  auto i = [a](int n) { return int32_t(a[n]); };
  // Slots 0..48 have the same signature on both device kinds. Each case casts to that slot's
  // argument list. Slots not handled here fall through to the kind-specific switches below.
  switch (slot) {
    case 0:
      return I(Call<int32_t>(d, 0, i(0)));
    case 1:
    case 2:
    case 9:
    case 11:
    case 13:
      return I(Call<int32_t>(d, slot, i(0), i(1), i(2)));
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
    case 22:
    case 32:
    case 43:
      return I(Call<int32_t>(d, slot, i(0), i(1)));
    case 12:
      return I(Call<int32_t>(d, 12, i(0), i(1), i(2), i(3)));
    case 14:
    case 15:
    case 16:
    case 17:
    case 23:
    case 39:
    case 46:
      return I(Call<int32_t>(d, slot, i(0)));
    case 18:
    case 19:
    case 20:
    case 21:
    case 25:
    case 26:
    case 27:
    case 30:
      return P(Call<void*>(d, slot, i(0)));
    case 24:
    case 29:
      return P(Call<void*>(d, slot, i(0), i(1)));
    case 28:
      return P(Call<void*>(d, 28, reinterpret_cast<void*>(a[0]), i(1)));
    case 31:
      return I(Call<int32_t>(d, 31, i(0), i(1), i(2), i(3), i(4), i(5)));
    case 33:
      return I(Call<int32_t>(d, 33, reinterpret_cast<const char*>(a[0])));
    case 34:
      return I(Call<int32_t>(d, 34, i(0), reinterpret_cast<const void*>(a[1])));
    case 35:
    case 36:
    case 37:
    case 38:
      return I(Call<int32_t>(d, slot, i(0), reinterpret_cast<const char*>(a[1])));
    case 40:
      return I(Call<int32_t>(d, 40, i(0), i(1), i(2), i(3), i(4), i(5)));
    case 41:
      return I(Call<int32_t>(d, 41, i(0), i(1), i(2), reinterpret_cast<const void*>(a[3])));
    case 42:
      return I(Call<int32_t>(d, 42, i(0), i(1), i(2), reinterpret_cast<const char*>(a[3])));
    case 44:
      return P(Call<char*>(d, 44, reinterpret_cast<char*>(a[0]), i(1)));
    case 45:
      return P(Call<char*>(d, 45, reinterpret_cast<char*>(a[0]), i(1)));
    case 47:
      return I(Call<int32_t>(d, 47, reinterpret_cast<const uint8_t*>(a[0]), reinterpret_cast<void*>(a[1])));
    case 48:
      return I(Call<int32_t>(d, 48, amplify));
    default:
      break;
  }
  // Slots 49..59 differ by kind. This switch is the live layout, and an unknown slot returns 0.
  // Slot 54 passes a[1] as a full intptr_t instead of narrowing it.
  if (kind == TestDeviceLive) {
    switch (slot) {
      case 49:
      case 52:
        return I(Call<int32_t>(d, slot, i(0)));
      case 50:
        return I(Call<int32_t>(d, 50));
      case 51:
        return I(Call<int32_t>(d, 51, i(0), i(1), i(2)));
      case 53:
      case 55:
        return P(Call<void*>(d, slot, i(0), i(1)));
      case 54:
        return P(Call<void*>(d, 54, i(0), a[1]));
      case 56:
      case 57:
      case 58:
        return P(Call<void*>(d, slot, i(0), i(1), i(2)));
      case 59:
        return I(Call<int32_t>(d, 59, i(0), i(1), i(2)));
      default:
        return 0;
    }
  }
  // Any kind other than TestDeviceLive uses the record layout. Slots 55..59 pass the three raw
  // words and return the device's intptr_t result unchanged.
  switch (slot) {
    case 49:
    case 50:
      return I(Call<int32_t>(d, slot, i(0), i(1)));
    case 51:
    case 52:
    case 53:
    case 54:
      return I(Call<int32_t>(d, slot, i(0)));
    case 55:
    case 56:
    case 57:
    case 58:
    case 59:
      return Call<intptr_t>(d, slot, a[0], a[1], a[2]);
    default:
      return 0;
  }
}

// The recorded example: a conductor track with a tempo, and on track 1 a
// note of 48 ticks at a velocity, a note at the sample's default volume, a
// loop, volume, pan and pitch changes.
void RecordSong(SongRecord* song) {
  void* rec = song->recordDevice;
  // The arguments match song.Create(1, 1, 4, 2, 3) in the tests' BuildWithTrackBuilder, which the
  // recorded song is compared against byte for byte.
  Call<int32_t>(rec, SlotCreateSong, 1, 1, 4, 2, 3, 0);
  // The static storage outlives RecordSong. The samples form a square wave: 64 for indices 0..31
  // and -64 for 32..63.
  static int8_t wave[64];
  for (int n = 0; n < 64; ++n) wave[n] = n < 32 ? 64 : -64;
  SampleDesc desc = tolvtest::MakeSampleDesc(wave, 8, 64, 22050, 0, 64);
  Call<int32_t>(rec, SlotAddSample, 0, &desc);
  Call<int32_t>(rec, SlotSetTitle, "test song");
  Call<int32_t>(rec, SlotSetTempo, 120);
  Call<int32_t>(rec, SlotSetTempoBase, 2500);
  Call<int32_t>(rec, SlotWait, 0, 192);
  Call<int32_t>(rec, SlotTrackEnd, 0);
  Call<int32_t>(rec, SlotFinishTrack, 0);
  for (int32_t t = 1; t <= 2; ++t) {
    Call<int32_t>(rec, SlotSetInstrument, t, 0);
    Call<int32_t>(rec, SlotSetVolume, t, 200);
    Call<int32_t>(rec, SlotSetPan, t, t == 1 ? -40 : 40);
    Call<int32_t>(rec, SlotLoopStart, t, 2);
    Call<int32_t>(rec, SlotKeyOn, t, 60, t == 1 ? 100 : -1);
    Call<int32_t>(rec, SlotWait, t, 48);
    Call<int32_t>(rec, SlotKeyOff, t, 60);
    Call<int32_t>(rec, SlotSetPitch, t, 512);
    Call<int32_t>(rec, SlotSlideVolume, t, -20);
    Call<int32_t>(rec, SlotWait, t, 48);
    Call<int32_t>(rec, SlotLoopEnd, t);
    Call<int32_t>(rec, SlotTrackEnd, t);
    Call<int32_t>(rec, SlotFinishTrack, t);
  }
}

// Proc first counts itself in, then raises maxInside. If another thread stored a value first,
// compare_exchange_weak reloads seen, and the loop stops once now <= seen. Example: maxInside is 1
// and now is 2, so the exchange stores 2.
int32_t Proc(int32_t message, intptr_t a, intptr_t b) {
  int32_t now = ++inside;
  int32_t seen = maxInside.load();
  while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
  }
  {
    // Each message is logged before it is handled, under logLock, because load and render can
    // arrive on different threads.
    std::lock_guard<std::mutex> hold(logLock);
    messages.push_back({message, a, b});
  }
  int32_t result = 0;
  switch (message) {
    case LoaderMsgLoad:
      result = config.loadResult;
      if (result == 0 && config.recordOnLoad) {
        // The song named by the Attach that came before this message.
        SongRecord* song = nullptr;
        {
          std::lock_guard<std::mutex> hold(logLock);
          for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->message == LoaderMsgAttach) {
              song = reinterpret_cast<SongRecord*>(it->a);
              break;
            }
        }
        if (song)
          RecordSong(song);
        else
          result = 1;
      }
      break;
    case LoaderMsgRender:
      // The sleep keeps a thread inside Proc longer, which gives an overlapping call a chance to
      // raise maxInside above 1.
      if (config.renderSleepUs > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(config.renderSleepUs));
      // Suspension runs only when the render message carries a non-null device in a.
      if (config.suspendInRender && a) Call<int32_t>(reinterpret_cast<void*>(a), SlotSuspendChannels, 1);
      // Answers renderFrames when it is positive and below the requested b, and b otherwise. With
      // b 256: renderFrames 64 gives 64, while 0 or 512 gives 256.
      result = config.renderFrames > 0 && config.renderFrames < b ? config.renderFrames : int32_t(b);
      break;
    case LoaderMsgGetPlayState:
      result = 1;
      break;
    case LoaderMsgGetFormat:
      result = config.formatId;
      break;
    case LoaderMsgProbeFile:
      // The info is filled only when probing succeeds and b is non-null. The answer is probeResult
      // either way.
      if (config.probeResult && b) {
        auto* fileInfo = reinterpret_cast<LoaderFileInfo*>(b);
        fileInfo->formatId = config.formatId;
        std::strcpy(fileInfo->title, "probed");
        fileInfo->channels = 3;
      }
      result = config.probeResult;
      break;
    default:
      break;
  }
  // There is one exit after the switch, so every message path balances the increment of inside.
  --inside;
  return result;
}

}  // namespace

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) {
  // The procedure is null when hasProc is 0; the registration test uses this to make AddExtension
  // refuse the loader. Extensions are separated by newlines.
  info = {
      .version = config.version,
      .title = "Test Loader",
      .name = "TEST",
      .infoText = "",
      .extensions = "tlt\nTLX\n",
      .proc = config.hasProc ? Proc : nullptr,
      .streaming = config.streaming,
  };
  return &info;
}

EXPORT void TestLoaderConfigure(const TestLoaderConfig* c) {
  // A null pointer leaves the configuration as it was. Otherwise the struct is copied in.
  if (c) config = *c;
}

EXPORT const TestLoaderLogEntry* TestLoaderLog(int32_t* count) {
  std::lock_guard<std::mutex> hold(logLock);
  if (count) *count = int32_t(messages.size());
  // The pointer points into the vector, so the next logged message or a clear can invalidate it.
  // Copy the entries at once, as the fixture's Log does.
  return messages.data();
}

EXPORT void TestLoaderClear() {
  std::lock_guard<std::mutex> hold(logLock);
  messages.clear();
  // Resetting maxInside together with the log lets each test measure overlap from its own starting
  // point.
  maxInside = 0;
}

EXPORT int32_t TestLoaderMaxInside() { return maxInside.load(); }

EXPORT intptr_t TestLoaderCallSlot(void* device, int32_t kind, int32_t slot, const intptr_t* args,
                                   double amplify) {
  // Gives tests a way to call CallSlot across the library boundary.
  return CallSlot(device, kind, slot, args, amplify);
}
