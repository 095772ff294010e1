#pragma once
// The voice-renderer plug-in contract: the record a renderer library returns
// from its GetInfo export, its render entry and its message procedure. The
// built-in WaveMixer and NullMixer use the same record. Fields are 32-bit
// words on the 32-bit design (96 bytes); references are pointer wide here.
#include <cstddef>
#include <cstdint>

#include "PluginEntry.h"

struct VoiceRecord;

// Adds frames stereo frames of voice into out (interleaved left, right,
// 32-bit); 1 when the voice has finished, 0 otherwise. May advance the
// voice's samplePos / sampleFrac.
typedef int (*AttachRenderFn)(VoiceRecord* voice, int32_t* out, int frames);

// Message procedure; voice is null for slot-wide messages. A renderer
// answers 0 to every message it does not handle.
typedef int (*AttachProc)(VoiceRecord* voice, int message, int a, int b);

enum AttachMessage : int32_t {
  AttachMsgAttach = 0,        // after the record was attached to a slot
  AttachMsgDetach = 1,        // before the slot is emptied
  AttachMsgSetParameter = 2,  // a = the song's mix mode (slot 0 only)
  AttachMsgAmplify = 16,      // a = trunc(0x7FFFFFFF / amplification * 0.125)
  AttachMsgNoteOn = 32,       // a voice starts a note
  AttachMsgNoteOff = 33,      // a voice stops (only with AttachFlagWantNoteOff)
  AttachMsgPitch = 48,        // pitch recomputed; answer 1 = host computes the step
  AttachMsgControl = 256,     // event AttachmentControl: a, b are its two bytes
};

enum : int32_t {
  AttachFlagWantNoteOff = 1,
};

constexpr int32_t AttachmentInfoSize = 96;  // the size word as designed

struct AttachmentInfo {
  int32_t size;  // 96
  int32_t reserved4;
  int32_t reserved8;
  const char* name;  // zero-terminated display name
  const char* author;
  const char* description;
  int32_t flags;  // AttachFlagWantNoteOff
  int32_t reserved28[15];
  AttachRenderFn render;
  AttachProc proc;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(AttachmentInfo) == 96);
static_assert(offsetof(AttachmentInfo, name) == 12 && offsetof(AttachmentInfo, flags) == 24 &&
              offsetof(AttachmentInfo, reserved28) == 28 && offsetof(AttachmentInfo, render) == 88 &&
              offsetof(AttachmentInfo, proc) == 92);
#else
static_assert(sizeof(AttachmentInfo) == 120);
static_assert(offsetof(AttachmentInfo, name) == 16 && offsetof(AttachmentInfo, flags) == 40 &&
              offsetof(AttachmentInfo, reserved28) == 44 && offsetof(AttachmentInfo, render) == 104 &&
              offsetof(AttachmentInfo, proc) == 112);
#endif
