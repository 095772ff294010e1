#pragma once
// The built-in renderer that renders nothing (attachment slot 1): its voices
// end only through their fade or a cut.
#include <cstdint>

#include "AttachmentInfo.h"

extern const AttachmentInfo NullMixerInfo;

int NullMixerRender(VoiceRecord* voice, int32_t* out, int frames);
int NullMixerProc(VoiceRecord* voice, int message, int a, int b);
