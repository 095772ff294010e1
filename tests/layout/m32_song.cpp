// The song and channel records as 32-bit plug-ins see them: sizes and the
// offsets of every named field and table.
#include "SongRecord.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// Every pointer and pointer-sized field below is counted as four bytes.
static_assert(sizeof(void*) == 4, "compiled for the 32-bit target");

// Nothing before flags at 56 is checked. templateVoice spans 548 bytes, from 128 to 675. peak
// spans 16 bytes, from 692 to 707.
static_assert(sizeof(ChannelRecord) == 1032);
static_assert(offsetof(ChannelRecord, flags) == 56);
static_assert(offsetof(ChannelRecord, number) == 64);
static_assert(offsetof(ChannelRecord, samplesPlayed) == 72);
static_assert(offsetof(ChannelRecord, ticksPlayed) == 76);
static_assert(offsetof(ChannelRecord, wait) == 84);
static_assert(offsetof(ChannelRecord, volume) == 88);
static_assert(offsetof(ChannelRecord, expression) == 92);
static_assert(offsetof(ChannelRecord, pitch) == 96);
static_assert(offsetof(ChannelRecord, pan) == 100);
static_assert(offsetof(ChannelRecord, effectSlotCount) == 104);
static_assert(offsetof(ChannelRecord, effectSlots) == 108);
static_assert(offsetof(ChannelRecord, voiceCapacity) == 112);
static_assert(offsetof(ChannelRecord, voiceLimit) == 116);
static_assert(offsetof(ChannelRecord, voiceCount) == 120);
static_assert(offsetof(ChannelRecord, voiceList) == 124);
static_assert(offsetof(ChannelRecord, templateVoice) == 128);
static_assert(offsetof(ChannelRecord, stream) == 676);
static_assert(offsetof(ChannelRecord, song) == 684);
static_assert(offsetof(ChannelRecord, peak) == 692);
static_assert(offsetof(ChannelRecord, scratchFrames) == 708);
static_assert(offsetof(ChannelRecord, scratch) == 712);
static_assert(offsetof(ChannelRecord, lastWait) == 716);
static_assert(offsetof(ChannelRecord, loopDepth) == 720);
// With eight-byte entries from 724 to 979, loopStack holds 32 entries. loopPasses then fills the
// last 52 bytes, up to 1031.
static_assert(offsetof(ChannelRecord, loopStack) == 724 && sizeof(ChannelLoop) == 8);
static_assert(offsetof(ChannelRecord, loopPasses) == 980);

// title spans 64 bytes (40 to 103) and workingDirectory 260 bytes (104 to 363). The bytes between
// masterExpression at 380 and samplesPerTick at 448 are not checked.
static_assert(sizeof(SongRecord) == 3808);
static_assert(offsetof(SongRecord, title) == 40);
static_assert(offsetof(SongRecord, workingDirectory) == 104);
static_assert(offsetof(SongRecord, midiMode) == 364);
static_assert(offsetof(SongRecord, midiOut) == 368);
static_assert(offsetof(SongRecord, songLength) == 372);
static_assert(offsetof(SongRecord, masterVolume) == 376);
static_assert(offsetof(SongRecord, masterExpression) == 380);
static_assert(offsetof(SongRecord, samplesPerTick) == 448);
static_assert(offsetof(SongRecord, tempo) == 452);
static_assert(offsetof(SongRecord, tempoBase) == 456);
static_assert(offsetof(SongRecord, samplesPerEnvelopeTick) == 460);
static_assert(offsetof(SongRecord, envelopeTempo) == 464);
static_assert(offsetof(SongRecord, envelopeBase) == 468);
static_assert(offsetof(SongRecord, waveTableCount) == 472);
static_assert(offsetof(SongRecord, waveTables) == 476);
// The gap from masterSlot to masterEffect is 32 bytes, sizeof(EffectSlotRecord). The gap from
// masterEffect to sampleCount is 820 bytes, sizeof(EffectPluginRecord).
static_assert(offsetof(SongRecord, masterSlot) == 480);
static_assert(offsetof(SongRecord, masterEffect) == 512);
static_assert(offsetof(SongRecord, sampleCount) == 1332);
static_assert(offsetof(SongRecord, samples) == 1336);
static_assert(offsetof(SongRecord, instrumentCount) == 1340);
static_assert(offsetof(SongRecord, instruments) == 1344);
// voiceCount and voices are 8 bytes apart, so four unchecked bytes lie between them.
static_assert(offsetof(SongRecord, voiceCount) == 1348);
static_assert(offsetof(SongRecord, voices) == 1356);
static_assert(offsetof(SongRecord, channelCount) == 1360);
static_assert(offsetof(SongRecord, channels) == 1364);
// conductor and auxChannel each span 1032 bytes, which is sizeof(ChannelRecord).
static_assert(offsetof(SongRecord, conductor) == 1368);
static_assert(offsetof(SongRecord, auxChannel) == 2400);
static_assert(offsetof(SongRecord, effectCount) == 3432);
static_assert(offsetof(SongRecord, effects) == 3436);
static_assert(offsetof(SongRecord, trackCount) == 3440);
static_assert(offsetof(SongRecord, tracks) == 3444);
static_assert(offsetof(SongRecord, attachmentCount) == 3448);
static_assert(offsetof(SongRecord, attachments) == 3452);
static_assert(offsetof(SongRecord, waveMix) == 3456);
static_assert(offsetof(SongRecord, playState) == 3460);
// samplesRendered spans 8 bytes before spareVoice.
static_assert(offsetof(SongRecord, samplesRendered) == 3464);
static_assert(offsetof(SongRecord, spareVoice) == 3472);
static_assert(offsetof(SongRecord, transpose) == 3476);
// busy spans 268 bytes, from 3484 to 3751.
static_assert(offsetof(SongRecord, busy) == 3484);
static_assert(offsetof(SongRecord, amplify) == 3752);
static_assert(offsetof(SongRecord, services) == 3760);
static_assert(offsetof(SongRecord, liveDevice) == 3764);
static_assert(offsetof(SongRecord, recordDevice) == 3768);
static_assert(offsetof(SongRecord, libraryCount) == 3772);
static_assert(offsetof(SongRecord, libraries) == 3776);
static_assert(offsetof(SongRecord, fadeOn) == 3780);
static_assert(offsetof(SongRecord, fadeCountdown) == 3784);
// fadeStep spans 8 bytes before amplifySet at 3796.
static_assert(offsetof(SongRecord, fadeStep) == 3788);
static_assert(offsetof(SongRecord, amplifySet) == 3796);
static_assert(offsetof(SongRecord, speed) == 3800);
static_assert(offsetof(SongRecord, channelsSuspended) == 3804);

// In each of these three records the last checked field is the final four-byte word. TrackRecord's
// length is at 44 of 48, and both 40-byte library records put their pointer at 36.
static_assert(sizeof(TrackRecord) == 48);
static_assert(offsetof(TrackRecord, finished) == 24);
static_assert(offsetof(TrackRecord, data) == 36);
static_assert(offsetof(TrackRecord, builder) == 40);
static_assert(offsetof(TrackRecord, length) == 44);
static_assert(sizeof(InstrumentLibrary) == 40 && offsetof(InstrumentLibrary, banks) == 36);
static_assert(sizeof(InstrumentBank) == 40 && offsetof(InstrumentBank, instrument) == 36);
