// The song and channel records as 32-bit plug-ins see them: sizes and the
// offsets of every named field and table.
#include "CSong.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

static_assert(sizeof(void*) == 4, "compiled for the 32-bit target");

static_assert(sizeof(CChannel) == 1032);
static_assert(offsetof(CChannel, flags) == 56);
static_assert(offsetof(CChannel, number) == 64);
static_assert(offsetof(CChannel, samplesPlayed) == 72);
static_assert(offsetof(CChannel, ticksPlayed) == 76);
static_assert(offsetof(CChannel, wait) == 84);
static_assert(offsetof(CChannel, volume) == 88);
static_assert(offsetof(CChannel, expression) == 92);
static_assert(offsetof(CChannel, pitch) == 96);
static_assert(offsetof(CChannel, pan) == 100);
static_assert(offsetof(CChannel, effectSlotCount) == 104);
static_assert(offsetof(CChannel, effectSlots) == 108);
static_assert(offsetof(CChannel, voiceCapacity) == 112);
static_assert(offsetof(CChannel, voiceLimit) == 116);
static_assert(offsetof(CChannel, voiceCount) == 120);
static_assert(offsetof(CChannel, voiceList) == 124);
static_assert(offsetof(CChannel, templateVoice) == 128);
static_assert(offsetof(CChannel, stream) == 676);
static_assert(offsetof(CChannel, song) == 684);
static_assert(offsetof(CChannel, peak) == 692);
static_assert(offsetof(CChannel, scratchFrames) == 708);
static_assert(offsetof(CChannel, scratch) == 712);
static_assert(offsetof(CChannel, lastWait) == 716);
static_assert(offsetof(CChannel, loopDepth) == 720);
static_assert(offsetof(CChannel, loopStack) == 724 && sizeof(ChannelLoop) == 8);
static_assert(offsetof(CChannel, loopPasses) == 980);

static_assert(sizeof(CSong) == 3808);
static_assert(offsetof(CSong, title) == 40);
static_assert(offsetof(CSong, workingDirectory) == 104);
static_assert(offsetof(CSong, midiMode) == 364);
static_assert(offsetof(CSong, midiOut) == 368);
static_assert(offsetof(CSong, songLength) == 372);
static_assert(offsetof(CSong, masterVolume) == 376);
static_assert(offsetof(CSong, masterExpression) == 380);
static_assert(offsetof(CSong, samplesPerTick) == 448);
static_assert(offsetof(CSong, tempo) == 452);
static_assert(offsetof(CSong, tempoBase) == 456);
static_assert(offsetof(CSong, samplesPerEnvelopeTick) == 460);
static_assert(offsetof(CSong, envelopeTempo) == 464);
static_assert(offsetof(CSong, envelopeBase) == 468);
static_assert(offsetof(CSong, waveTableCount) == 472);
static_assert(offsetof(CSong, waveTables) == 476);
static_assert(offsetof(CSong, masterSlot) == 480);
static_assert(offsetof(CSong, masterEffect) == 512);
static_assert(offsetof(CSong, sampleCount) == 1332);
static_assert(offsetof(CSong, samples) == 1336);
static_assert(offsetof(CSong, instrumentCount) == 1340);
static_assert(offsetof(CSong, instruments) == 1344);
static_assert(offsetof(CSong, voiceCount) == 1348);
static_assert(offsetof(CSong, voices) == 1356);
static_assert(offsetof(CSong, channelCount) == 1360);
static_assert(offsetof(CSong, channels) == 1364);
static_assert(offsetof(CSong, conductor) == 1368);
static_assert(offsetof(CSong, auxChannel) == 2400);
static_assert(offsetof(CSong, effectCount) == 3432);
static_assert(offsetof(CSong, effects) == 3436);
static_assert(offsetof(CSong, trackCount) == 3440);
static_assert(offsetof(CSong, tracks) == 3444);
static_assert(offsetof(CSong, attachmentCount) == 3448);
static_assert(offsetof(CSong, attachments) == 3452);
static_assert(offsetof(CSong, waveMix) == 3456);
static_assert(offsetof(CSong, playState) == 3460);
static_assert(offsetof(CSong, samplesRendered) == 3464);
static_assert(offsetof(CSong, spareVoice) == 3472);
static_assert(offsetof(CSong, transpose) == 3476);
static_assert(offsetof(CSong, busy) == 3484);
static_assert(offsetof(CSong, amplify) == 3752);
static_assert(offsetof(CSong, loaderList) == 3760);
static_assert(offsetof(CSong, liveDevice) == 3764);
static_assert(offsetof(CSong, recordDevice) == 3768);
static_assert(offsetof(CSong, libraryCount) == 3772);
static_assert(offsetof(CSong, libraries) == 3776);
static_assert(offsetof(CSong, fadeOn) == 3780);
static_assert(offsetof(CSong, fadeCountdown) == 3784);
static_assert(offsetof(CSong, fadeStep) == 3788);
static_assert(offsetof(CSong, amplifySet) == 3796);
static_assert(offsetof(CSong, speed) == 3800);
static_assert(offsetof(CSong, channelsSuspended) == 3804);

static_assert(sizeof(TrackRecord) == 48);
static_assert(offsetof(TrackRecord, finished) == 24);
static_assert(offsetof(TrackRecord, data) == 36);
static_assert(offsetof(TrackRecord, builder) == 40);
static_assert(offsetof(TrackRecord, length) == 44);
static_assert(sizeof(InstrumentLibrary) == 40 && offsetof(InstrumentLibrary, banks) == 36);
static_assert(sizeof(InstrumentBank) == 40 && offsetof(InstrumentBank, instrument) == 36);
