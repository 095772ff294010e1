/*
 * Renders no audio: the render call returns 0 for every voice without writing output, and the
 * message handler only rewinds a voice on note-on and recomputes its step on a pitch message.
 */
#include "engine/mix/NullMixer.h"

#include "VoiceRecord.h"
#include "engine/sequencer/Voice.h"

const AttachmentInfo NullMixerInfo = {
    .size = AttachmentInfoSize,
    .reserved4 = 0,
    .reserved8 = 0,
    .name = "NullMixer",
    .author = "dorvesta",
    .description = "null mixer",
    .flags = 0,
    .reserved28 = {},
    .render = NullMixerRender,
    .proc = NullMixerProc,
};

int NullMixerRender(VoiceRecord*, int32_t*, int) { return 0; }

int NullMixerProc(VoiceRecord* voice, int message, int, int) {
  // A null voice gets 0 with no message handled.
  if (voice == nullptr) return 0;
  if (message == AttachMsgNoteOn) {
    voice->samplePos = 0;
    voice->sampleFrac = 0;
  } else if (message == AttachMsgPitch) {
    // Treats the record as a CVoice, as WaveMixerProc does.
    static_cast<CVoice*>(voice)->ComputeStep();
  }
  return 0;
}
