// Designed 32-bit layouts of the voice, instrument, sample and envelope records.
#include <cstddef>

#include "EnvelopeRecord.h"
#include "InstrumentRecord.h"
#include "SampleRecord.h"
#include "VoiceRecord.h"
#include "WaveTableRecord.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// Pointer fields below are counted as four bytes.
static_assert(sizeof(void*) == 4);

static_assert(sizeof(EnvelopePoint) == 8 && sizeof(EnvelopeSegment) == 16);
// pointCount and step are 12 bytes apart. reserved36 is the final word of the 40.
static_assert(sizeof(EnvelopeRecord) == 40);
static_assert(offsetof(EnvelopeRecord, enabled) == 0 && offsetof(EnvelopeRecord, allocated) == 4 &&
              offsetof(EnvelopeRecord, pointCount) == 8 && offsetof(EnvelopeRecord, step) == 20 &&
              offsetof(EnvelopeRecord, points) == 24 && offsetof(EnvelopeRecord, segmentCount) == 28 &&
              offsetof(EnvelopeRecord, segments) == 32 && offsetof(EnvelopeRecord, reserved36) == 36);
// position spans 8 bytes (4 to 11), and released is the last word of the 28.
static_assert(sizeof(EnvelopeCursorRecord) == 28);
static_assert(offsetof(EnvelopeCursorRecord, position) == 4 &&
              offsetof(EnvelopeCursorRecord, segment) == 12 &&
              offsetof(EnvelopeCursorRecord, segmentKind) == 16 &&
              offsetof(EnvelopeCursorRecord, released) == 24);
// values spans 8 bytes (8 to 15), and amplitude is the last word.
static_assert(sizeof(WaveTableRecord) == 20 && offsetof(WaveTableRecord, values) == 8 &&
              offsetof(WaveTableRecord, amplitude) == 16);

// name takes 32 bytes. loopMode, defaultPan and baseNote are two-byte fields, while bytesPerSample
// at 50 and channels at 51 are one byte each. The three envelopes start 40 bytes apart,
// sizeof(EnvelopeRecord). steps spans 512 bytes (332 to 843), and readerTag fills the last 12.
static_assert(sizeof(SampleRecord) == 856);
static_assert(offsetof(SampleRecord, name) == 0 && offsetof(SampleRecord, ready) == 32 &&
              offsetof(SampleRecord, length) == 36 && offsetof(SampleRecord, loopStart) == 40 &&
              offsetof(SampleRecord, loopEnd) == 44 && offsetof(SampleRecord, loopMode) == 48 &&
              offsetof(SampleRecord, bytesPerSample) == 50 && offsetof(SampleRecord, channels) == 51 &&
              offsetof(SampleRecord, channelVolume) == 52 && offsetof(SampleRecord, defaultPan) == 56 &&
              offsetof(SampleRecord, baseNote) == 58 && offsetof(SampleRecord, rate) == 60 &&
              offsetof(SampleRecord, fineTune) == 64 && offsetof(SampleRecord, pitchMode) == 68 &&
              offsetof(SampleRecord, defaultVolume) == 70 && offsetof(SampleRecord, volume) == 72 &&
              offsetof(SampleRecord, releaseRate) == 76 && offsetof(SampleRecord, volumeEnvelope) == 80 &&
              offsetof(SampleRecord, pitchEnvelope) == 120 && offsetof(SampleRecord, panEnvelope) == 160 &&
              offsetof(SampleRecord, loopStartFrac) == 200 && offsetof(SampleRecord, loopEndFrac) == 204 &&
              offsetof(SampleRecord, attachment) == 208 && offsetof(SampleRecord, releaseMode) == 212 &&
              offsetof(SampleRecord, keyOffRate) == 216 && offsetof(SampleRecord, data) == 328 &&
              offsetof(SampleRecord, steps) == 332 && offsetof(SampleRecord, readerTag) == 844);

// keys spans 1536 bytes (44 to 1579), room for 128 twelve-byte KeyMapEntry records. readerWords
// spans 16 bytes, and song is the final word at 1596.
static_assert(sizeof(KeyMapEntry) == 12);
static_assert(sizeof(InstrumentRecord) == 1600);
static_assert(offsetof(InstrumentRecord, kind) == 32 && offsetof(InstrumentRecord, inUse) == 36 &&
              offsetof(InstrumentRecord, keys) == 44 && offsetof(InstrumentRecord, readerWords) == 1580 &&
              offsetof(InstrumentRecord, song) == 1596);

// step spans 132 bytes (48 to 179). The three envelope cursors start 28 bytes apart,
// sizeof(EnvelopeCursorRecord), so panCursor ends at 299. The bytes from 300 to 351 are unchecked,
// and reserved420 fills the last 120 bytes, from 420 to 539.
static_assert(sizeof(VoiceRecord) == 540);
static_assert(offsetof(VoiceRecord, operations) == 0 && offsetof(VoiceRecord, reserved4) == 4 &&
              offsetof(VoiceRecord, state) == 32 && offsetof(VoiceRecord, samplePos) == 40 &&
              offsetof(VoiceRecord, sampleFrac) == 44 && offsetof(VoiceRecord, step) == 48 &&
              offsetof(VoiceRecord, envelopeClock) == 180 && offsetof(VoiceRecord, playNote) == 184 &&
              offsetof(VoiceRecord, outVolume) == 188 && offsetof(VoiceRecord, outPitch) == 192 &&
              offsetof(VoiceRecord, outPan) == 196 && offsetof(VoiceRecord, fadeLevel) == 200 &&
              offsetof(VoiceRecord, volumeEnvValue) == 204 && offsetof(VoiceRecord, pitchEnvValue) == 208 &&
              offsetof(VoiceRecord, panEnvValue) == 212 && offsetof(VoiceRecord, volumeCursor) == 216 &&
              offsetof(VoiceRecord, pitchCursor) == 244 && offsetof(VoiceRecord, panCursor) == 272 &&
              offsetof(VoiceRecord, program) == 352 && offsetof(VoiceRecord, bank) == 356 &&
              offsetof(VoiceRecord, page) == 360 && offsetof(VoiceRecord, age) == 364 &&
              offsetof(VoiceRecord, note) == 368 && offsetof(VoiceRecord, released) == 372 &&
              offsetof(VoiceRecord, pitch) == 376 && offsetof(VoiceRecord, volume) == 380 &&
              offsetof(VoiceRecord, fading) == 384 && offsetof(VoiceRecord, pan) == 388 &&
              offsetof(VoiceRecord, resync) == 392 && offsetof(VoiceRecord, pitchDirty) == 396 &&
              offsetof(VoiceRecord, song) == 400 && offsetof(VoiceRecord, channel) == 404 &&
              offsetof(VoiceRecord, sample) == 408 && offsetof(VoiceRecord, instrument) == 412 &&
              offsetof(VoiceRecord, renderer) == 416 && offsetof(VoiceRecord, reserved420) == 420);
