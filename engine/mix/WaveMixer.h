#pragma once
// The built-in sample mixer (attachment slot 0 of every song): renders a
// voice's sample with the current mixing kernel, with one-shot, forward and
// ping-pong loops.
#include <cstdint>

#include "AttachmentInfo.h"

extern AttachmentInfo WaveMixerInfo;

int WaveMixerRender(VoiceRecord* voice, int32_t* out, int frames);
int WaveMixerProc(VoiceRecord* voice, int message, int a, int b);
