// A tiny voice renderer: adds a constant level per frame scaled by the
// voice's output volume, answers the pitch message with "host computes the
// step", wants note-off messages, and logs every call.
#include "AttachmentInfo.h"
#include "TestSynthLog.h"
#include "VoiceRecord.h"

#define TOLV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

TestSynthLog synthLog;

int Render(VoiceRecord* voice, int32_t* out, int frames) {
  synthLog.render += 1;
  synthLog.framesRendered += frames;
  const int32_t v = voice->outVolume * TestSynthLevel;
  for (int i = 0; i < 2 * frames; ++i) out[i] += v;
  return 0;
}

int Proc(VoiceRecord* voice, int message, int a, int b) {
  synthLog.lastVoice = voice;
  switch (message) {
    case AttachMsgAttach:
      synthLog.attach += 1;
      return 0;
    case AttachMsgDetach:
      synthLog.detach += 1;
      return 0;
    case AttachMsgAmplify:
      synthLog.amplify += 1;
      synthLog.lastAmplify = a;
      return 0;
    case AttachMsgNoteOn:
      synthLog.noteOn += 1;
      return 0;
    case AttachMsgNoteOff:
      synthLog.noteOff += 1;
      return 0;
    case AttachMsgPitch:
      synthLog.pitch += 1;
      return 1;
    case AttachMsgControl:
      synthLog.control += 1;
      synthLog.lastControlA = a;
      synthLog.lastControlB = b;
      return 0;
    default:
      return 0;
  }
}

AttachmentInfo info = {
    .size = AttachmentInfoSize,
    .reserved4 = 0,
    .reserved8 = 0,
    .name = "Test Synth",
    .author = "tests",
    .description = "constant level",
    .flags = AttachFlagWantNoteOff,
    .reserved28 = {},
    .render = Render,
    .proc = Proc,
};

}  // namespace

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &info; }
TOLV_EXPORT TestSynthLog* TestSynthGetLog() { return &synthLog; }
