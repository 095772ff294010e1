// Designed 32-bit layouts of the voice, instrument, sample and envelope records.
#include <cstddef>

#include "CEnvelope.h"
#include "CInstrument.h"
#include "CSample.h"
#include "CVoice.h"
#include "CWaveTable.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

static_assert(sizeof(void*) == 4);

static_assert(sizeof(EnvelopePoint) == 8 && sizeof(EnvelopeSegment) == 16);
static_assert(sizeof(CEnvelope) == 40);
static_assert(offsetof(CEnvelope, enabled) == 0 && offsetof(CEnvelope, allocated) == 4 &&
              offsetof(CEnvelope, pointCount) == 8 && offsetof(CEnvelope, step) == 20 &&
              offsetof(CEnvelope, points) == 24 && offsetof(CEnvelope, segmentCount) == 28 &&
              offsetof(CEnvelope, segments) == 32 && offsetof(CEnvelope, reserved36) == 36);
static_assert(sizeof(CEnvelopeCursor) == 28);
static_assert(offsetof(CEnvelopeCursor, position) == 4 && offsetof(CEnvelopeCursor, segment) == 12 &&
              offsetof(CEnvelopeCursor, segmentKind) == 16 && offsetof(CEnvelopeCursor, released) == 24);
static_assert(sizeof(CWaveTable) == 20 && offsetof(CWaveTable, values) == 8 &&
              offsetof(CWaveTable, amplitude) == 16);

static_assert(sizeof(CSample) == 856);
static_assert(offsetof(CSample, name) == 0 && offsetof(CSample, ready) == 32 &&
              offsetof(CSample, length) == 36 && offsetof(CSample, loopStart) == 40 &&
              offsetof(CSample, loopEnd) == 44 && offsetof(CSample, loopMode) == 48 &&
              offsetof(CSample, bytesPerSample) == 50 && offsetof(CSample, channels) == 51 &&
              offsetof(CSample, channelVolume) == 52 && offsetof(CSample, defaultPan) == 56 &&
              offsetof(CSample, baseNote) == 58 && offsetof(CSample, rate) == 60 &&
              offsetof(CSample, fineTune) == 64 && offsetof(CSample, pitchMode) == 68 &&
              offsetof(CSample, defaultVolume) == 70 && offsetof(CSample, volume) == 72 &&
              offsetof(CSample, releaseRate) == 76 && offsetof(CSample, volumeEnvelope) == 80 &&
              offsetof(CSample, pitchEnvelope) == 120 && offsetof(CSample, panEnvelope) == 160 &&
              offsetof(CSample, loopStartFrac) == 200 && offsetof(CSample, loopEndFrac) == 204 &&
              offsetof(CSample, attachment) == 208 && offsetof(CSample, releaseMode) == 212 &&
              offsetof(CSample, keyOffRate) == 216 && offsetof(CSample, data) == 328 &&
              offsetof(CSample, steps) == 332 && offsetof(CSample, readerTag) == 844);

static_assert(sizeof(KeyMapEntry) == 12);
static_assert(sizeof(CInstrument) == 1600);
static_assert(offsetof(CInstrument, kind) == 32 && offsetof(CInstrument, inUse) == 36 &&
              offsetof(CInstrument, keys) == 44 && offsetof(CInstrument, readerWords) == 1580 &&
              offsetof(CInstrument, song) == 1596);

static_assert(sizeof(CVoice) == 540);
static_assert(offsetof(CVoice, operations) == 0 && offsetof(CVoice, reserved4) == 4 &&
              offsetof(CVoice, state) == 32 && offsetof(CVoice, samplePos) == 40 &&
              offsetof(CVoice, sampleFrac) == 44 && offsetof(CVoice, step) == 48 &&
              offsetof(CVoice, envelopeClock) == 180 && offsetof(CVoice, playNote) == 184 &&
              offsetof(CVoice, outVolume) == 188 && offsetof(CVoice, outPitch) == 192 &&
              offsetof(CVoice, outPan) == 196 && offsetof(CVoice, fadeLevel) == 200 &&
              offsetof(CVoice, volumeEnvValue) == 204 && offsetof(CVoice, pitchEnvValue) == 208 &&
              offsetof(CVoice, panEnvValue) == 212 && offsetof(CVoice, volumeCursor) == 216 &&
              offsetof(CVoice, pitchCursor) == 244 && offsetof(CVoice, panCursor) == 272 &&
              offsetof(CVoice, program) == 352 && offsetof(CVoice, bank) == 356 &&
              offsetof(CVoice, page) == 360 && offsetof(CVoice, age) == 364 &&
              offsetof(CVoice, note) == 368 && offsetof(CVoice, released) == 372 &&
              offsetof(CVoice, pitch) == 376 && offsetof(CVoice, volume) == 380 &&
              offsetof(CVoice, fading) == 384 && offsetof(CVoice, pan) == 388 &&
              offsetof(CVoice, resync) == 392 && offsetof(CVoice, pitchDirty) == 396 &&
              offsetof(CVoice, song) == 400 && offsetof(CVoice, channel) == 404 &&
              offsetof(CVoice, sample) == 408 && offsetof(CVoice, instrument) == 412 &&
              offsetof(CVoice, renderer) == 416 && offsetof(CVoice, reserved420) == 420);
