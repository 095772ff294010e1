// The sound devices: slot order, live behaviour, record device streams and
// bad indexes.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CSoundDevice.h"
#include "SampleDesc.h"
#include "engine/devices/LiveDevice.h"
#include "engine/devices/RecordDevice.h"
#include "engine/sequencer/Channel.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/sequencer/Voice.h"
#include "engine/song/Song.h"
#include "engine/song/Track.h"
#include "engine/song/TrackBuilder.h"
#include "support/SampleDescs.h"

namespace {

// The table index of a virtual operation (Itanium C++ ABI: a pointer to a
// virtual member holds 1 + the byte offset of its table entry).
template <typename C, typename F>
int SlotOf(F C::*member) {
  // Raw mirrors the Itanium layout of a member pointer: the function word followed by the this
  // adjustment.
  struct Raw {
    uintptr_t ptr;
    ptrdiff_t adj;
  } raw;
  // Where a member pointer is not exactly these two words, compilation stops here.
  static_assert(sizeof(member) == sizeof(raw));
  std::memcpy(&raw, &member, sizeof raw);
  // An even function word is a plain function address, so there is no table slot to report.
  if ((raw.ptr & 1) == 0) return -1;  // not virtual
  // On a 64-bit target slot 3 is stored as 1 + 3 × 8 = 25, and (25 − 1) / 8 gives back 3.
  return int((raw.ptr - 1) / sizeof(void*));
}

// Each operation at its designed slot, and each slot enumerator naming its
// operation's place in the table.
TEST(DeviceSlots, EveryOperationKeepsItsSlot) {
  // A row passes only when all three numbers agree: the design, the enumerator and the compiler's
  // table index.
  struct Row {
    int slot;        // as designed
    int enumerator;  // include/CSoundDevice.h's number for it
    int table;       // where the compiler put it
  };
  using D = CSoundDevice;
  // Slots 49 to 59 appear twice, once for the live device's own operations and once for the record
  // device's, each class filling the places after the shared 0 to 48; the final three rows check
  // that record overrides stay at their base slots.
  const std::vector<Row> rows = {
      {0, SlotTrackEnd, SlotOf(&D::TrackEnd)},
      {1, SlotKeyOn, SlotOf(&D::KeyOn)},
      {2, SlotSlideNote, SlotOf(&D::SlideNote)},
      {3, SlotKeyOff, SlotOf(&D::KeyOff)},
      {4, SlotNoteCut, SlotOf(&D::NoteCut)},
      {5, SlotSetPitch, SlotOf(&D::SetPitch)},
      {6, SlotSetVolume, SlotOf(&D::SetVolume)},
      {7, SlotSlideVolume, SlotOf(&D::SlideVolume)},
      {8, SlotSetPan, SlotOf(&D::SetPan)},
      {9, SlotSetVolumeLR, SlotOf(&D::SetVolumeLR)},
      {10, SlotSetInstrument, SlotOf(&D::SetInstrument)},
      {11, SlotSetEffect, SlotOf(&D::SetEffect)},
      {12, SlotSetEffectParam, SlotOf(&D::SetEffectParam)},
      {13, SlotAttachmentControl, SlotOf(&D::AttachmentControl)},
      {14, SlotSetTempo, SlotOf(&D::SetTempo)},
      {15, SlotSetTempoBase, SlotOf(&D::SetTempoBase)},
      {16, SlotSetEnvelopeTempo, SlotOf(&D::SetEnvelopeTempo)},
      {17, SlotSetEnvelopeBase, SlotOf(&D::SetEnvelopeBase)},
      {18, SlotGetSample, SlotOf(&D::GetSample)},
      {19, SlotGetInstrument, SlotOf(&D::GetInstrument)},
      {20, SlotGetAttachment, SlotOf(&D::GetAttachment)},
      {21, SlotGetEffectPlugin, SlotOf(&D::GetEffectPlugin)},
      {22, SlotVoiceQueryStub, SlotOf(&D::VoiceQueryStub)},
      {23, SlotGetVoiceCount, SlotOf(&D::GetVoiceCount)},
      {24, SlotGetVoice, SlotOf(&D::GetVoice)},
      {25, SlotGetPoolVoice, SlotOf(&D::GetPoolVoice)},
      {26, SlotGetChannel, SlotOf(&D::GetChannel)},
      {27, SlotGetChannelInstrument, SlotOf(&D::GetChannelInstrument)},
      {28, SlotGetInstrumentSample, SlotOf(&D::GetInstrumentSample)},
      {29, SlotGetProgramSample, SlotOf(&D::GetProgramSample)},
      {30, SlotGetAttachmentName, SlotOf(&D::GetAttachmentName)},
      {31, SlotCreateSong, SlotOf(&D::CreateSong)},
      {32, SlotSetPolyphony, SlotOf(&D::SetPolyphony)},
      {33, SlotSetTitle, SlotOf(&D::SetTitle)},
      {34, SlotAddSample, SlotOf(&D::AddSample)},
      {35, SlotLoadPatch, SlotOf(&D::LoadPatch)},
      {36, SlotLoadSample, SlotOf(&D::LoadSample)},
      {37, SlotLoadEffect, SlotOf(&D::LoadEffect)},
      {38, SlotLoadAttachment, SlotOf(&D::LoadAttachment)},
      {39, SlotSetupSample, SlotOf(&D::SetupSample)},
      {40, SlotMapSample, SlotOf(&D::MapSample)},
      {41, SlotSetSampleData, SlotOf(&D::SetSampleData)},
      {42, SlotSetInstrumentName, SlotOf(&D::SetInstrumentName)},
      {43, SlotSetTrack, SlotOf(&D::SetTrack)},
      {44, SlotGetLoaderFilter, SlotOf(&D::GetLoaderFilter)},
      {45, SlotGetLoaderExtensions, SlotOf(&D::GetLoaderExtensions)},
      {46, SlotGetLoaderFormat, SlotOf(&D::GetLoaderFormat)},
      {47, SlotProbeFile, SlotOf(&D::ProbeFile)},
      {48, SlotSetAmplify, SlotOf(&D::SetAmplify)},
      {49, SlotSetSpeed, SlotOf(&CLiveDevice::SetSpeed)},
      {50, SlotGetSpeed, SlotOf(&CLiveDevice::GetSpeed)},
      {51, SlotGetEffectParam, SlotOf(&CLiveDevice::GetEffectParam)},
      {52, SlotSuspendChannels, SlotOf(&CLiveDevice::SuspendChannels)},
      {53, SlotSetChannelWait, SlotOf(&CLiveDevice::SetChannelWait)},
      {54, SlotSetChannelStream, SlotOf(&CLiveDevice::SetChannelStream)},
      {55, SlotSetChannelPeak, SlotOf(&CLiveDevice::SetChannelPeak)},
      {56, SlotSetVoiceVolume, SlotOf(&CLiveDevice::SetVoiceVolume)},
      {57, SlotSetVoicePitch, SlotOf(&CLiveDevice::SetVoicePitch)},
      {58, SlotSetVoicePan, SlotOf(&CLiveDevice::SetVoicePan)},
      {59, SlotSetVoiceFrequency, SlotOf(&CLiveDevice::SetVoiceFrequency)},
      {49, SlotWait, SlotOf(&CRecordDevice::Wait)},
      {50, SlotLoopStart, SlotOf(&CRecordDevice::LoopStart)},
      {51, SlotLoopEnd, SlotOf(&CRecordDevice::LoopEnd)},
      {52, SlotClearTrack, SlotOf(&CRecordDevice::ClearTrack)},
      {53, SlotFinishTrack, SlotOf(&CRecordDevice::FinishTrack)},
      {54, SlotGetTrackLength, SlotOf(&CRecordDevice::GetTrackLength)},
      {55, SlotReserved55, SlotOf(&CRecordDevice::Reserved55)},
      {56, SlotReserved56, SlotOf(&CRecordDevice::Reserved56)},
      {57, SlotReserved57, SlotOf(&CRecordDevice::Reserved57)},
      {58, SlotReserved58, SlotOf(&CRecordDevice::Reserved58)},
      {59, SlotReserved59, SlotOf(&CRecordDevice::Reserved59)},
      // The record device replaces slots in place.
      {1, SlotKeyOn, SlotOf(&CRecordDevice::KeyOn)},
      {17, SlotSetEnvelopeBase, SlotOf(&CRecordDevice::SetEnvelopeBase)},
      {32, SlotSetPolyphony, SlotOf(&CRecordDevice::SetPolyphony)},
  };
  // The table check catches reordered or inserted declarations, and the enumerator check catches
  // an enum that has drifted from the design.
  for (const Row& r : rows) {
    EXPECT_EQ(r.table, r.slot) << "slot " << r.slot;
    EXPECT_EQ(r.enumerator, r.slot) << "slot " << r.slot;
  }
}

// A song with one 8-bit looped sample on program 0 and channels that play it.
class LiveDeviceTest : public ::testing::Test {
 protected:
  // Channels 0 and 1 are the playing channels; index 2 is already a bad channel in the tests
  // below.
  void SetUp() override {
    song.Create(1, 1, 8, 2, 3);
    dev = song.LiveDevice();
    // A square wave: the first 32 frames at +50 and the last 32 at −50.
    for (int n = 0; n < 64; ++n) wave[n] = int8_t(n < 32 ? 50 : -50);
    // The loop runs from frame 0 to 64, the whole sample, played at 22050 Hz.
    SampleDesc desc = tolvtest::MakeSampleDesc(wave, 8, 64, 22050, 0, 64);
    ASSERT_EQ(dev->AddSample(0, &desc), 0);
    // Both channels take instrument 0, so a KeyOn on either has a sample to play.
    for (int ch = 0; ch < 2; ++ch) ASSERT_EQ(dev->SetInstrument(ch, 0), 0);
  }
  CSong song;
  CLiveDevice* dev = nullptr;
  int8_t wave[64];
};

TEST_F(LiveDeviceTest, KeyOnStartsAVoiceAtItsVolume) {
  // A velocity of −1 takes the default volume; voices are indexed in the order they started.
  EXPECT_EQ(dev->KeyOn(0, 60, -1), 0);
  ASSERT_EQ(dev->GetVoiceCount(0), 1);
  VoiceRecord* voice = dev->GetVoice(0, 0);
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(voice->note, 60);
  EXPECT_EQ(dev->KeyOn(0, 62, 100), 0);
  EXPECT_EQ(dev->GetVoice(0, 1)->volume, 100);
  // Volumes above 255 are clamped, so 300 gives 255.
  EXPECT_EQ(dev->KeyOn(0, 64, 300), 0);
  EXPECT_EQ(dev->GetVoice(0, 2)->volume, 255);
  // The conductor has a voice limit of 0: nothing starts, still success.
  EXPECT_EQ(dev->KeyOn(-1, 60, 100), 0);
  EXPECT_EQ(dev->GetVoiceCount(-1), 0);
  // Past the voice limit there is no entry.
  dev->SetPolyphony(1, 1);
  EXPECT_EQ(dev->GetVoice(1, 1), nullptr);
}

// A −1 source moves the channel's first voice, a note number moves the voice playing it, and a
// note nobody plays gives −1; an empty channel still gives 0.
TEST_F(LiveDeviceTest, SlideNoteTargetsTheFirstVoiceOrTheNamedOne) {
  EXPECT_EQ(dev->SlideNote(0, 64, -1), 0);  // empty channel
  dev->KeyOn(0, 60, -1);
  dev->KeyOn(0, 67, -1);
  EXPECT_EQ(dev->SlideNote(0, 64, -1), 0);
  EXPECT_EQ(dev->GetVoice(0, 0)->note, 64);
  EXPECT_EQ(dev->GetVoice(0, 1)->note, 67);
  EXPECT_EQ(dev->SlideNote(0, 70, 67), 0);
  EXPECT_EQ(dev->GetVoice(0, 1)->note, 70);
  EXPECT_EQ(dev->SlideNote(0, 70, 50), -1);  // nobody plays 50
}

// The volume is the larger level clamped to 0..255; equal levels centre the pan, a silent side
// sends it to −128 or 127, and right at half of left gives −64; with both exactly 0 the pan keeps
// the 77 set before.
TEST_F(LiveDeviceTest, VolumeLRGivesTheLargerLevelAndAPan) {
  struct Case {
    int left, right, volume, pan;
  };
  const Case cases[] = {
      {0, 0, 0, 77},    {100, 100, 100, 0}, {0, 200, 200, 127},    {200, 0, 200, -128},
      {-5, 0, 0, -128}, {0, -5, 0, 127},    {1000, 500, 255, -64}, {INT_MAX, INT_MAX - 1, 255, -1},
  };
  for (const Case& c : cases) {
    // Pan and volume are reset every pass so each case starts from 77 and 9, not from the previous
    // case's result.
    dev->SetPan(0, 77);
    dev->SetVolume(0, 9);
    EXPECT_EQ(dev->SetVolumeLR(0, c.left, c.right), 0);
    ChannelRecord* channel = dev->GetChannel(0);
    EXPECT_EQ(channel->volume, c.volume) << c.left << "," << c.right;
    EXPECT_EQ(channel->pan, c.pan) << c.left << "," << c.right;
  }
}

TEST_F(LiveDeviceTest, InstrumentQueries) {
  EXPECT_EQ(dev->GetInstrument(5), nullptr);
  // This query allocates instrument 5 as a side effect, so the null check above must come before
  // it.
  EXPECT_EQ(dev->GetProgramSample(5, -1), nullptr);
  EXPECT_NE(dev->GetInstrument(5), nullptr);  // allocated by the query
  InstrumentRecord* zero = dev->GetInstrument(0);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(dev->GetChannelInstrument(0), zero);
  EXPECT_NE(dev->GetInstrumentSample(zero, -1), nullptr);
  // A null instrument gives null for any note.
  EXPECT_EQ(dev->GetInstrumentSample(nullptr, 60), nullptr);
  EXPECT_EQ(dev->GetProgramSample(0, 60), dev->GetInstrumentSample(zero, 60));
}

TEST_F(LiveDeviceTest, AddSampleChecksItsDescription) {
  // 12 bits per sample is rejected; the following lines fix the bits but remove the data, then
  // pass no description, then a negative program.
  SampleDesc desc = tolvtest::MakeSampleDesc(wave, 12, 64, 22050);
  EXPECT_EQ(dev->AddSample(1, &desc), -1);
  desc.bits = 8;
  desc.data = nullptr;
  EXPECT_EQ(dev->AddSample(1, &desc), -1);
  EXPECT_EQ(dev->AddSample(1, nullptr), -1);
  EXPECT_EQ(dev->AddSample(-1, &desc), -1);
  // 16-bit stereo with a loop past the end: the sample plays once.
  int16_t pcm[2 * 16] = {};
  SampleDesc stereo = tolvtest::MakeSampleDesc(pcm, 16, 16, 44100, 4, 400, 2);
  EXPECT_EQ(dev->AddSample(2, &stereo), 0);
  SampleRecord* sample = dev->GetProgramSample(2, 60);
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->length, 16);
  EXPECT_EQ(sample->releaseRate, 0x1000000);
  EXPECT_EQ(sample->loopMode, LoopNone);
}

// The step is hz × 65536 / 44100, truncated: 48000 gives 71331.7, so 71331. The product for
// 1000000 exceeds 32 bits, and the case checks that it still gives 1486077.
TEST_F(LiveDeviceTest, VoiceFrequencyIsComputedWithoutOverflow) {
  dev->KeyOn(0, 60, -1);
  struct Case {
    int hz, step;
  } cases[] = {{44100, 65536}, {22050, 32768}, {48000, 71331}, {1000000, 1486077}, {0, 0}};
  for (auto c : cases) {
    dev->SetVoiceFrequency(0, 0, c.hz);
    EXPECT_EQ(dev->GetVoice(0, 0)->step, c.step) << c.hz;
  }
  // The voice setters return the voice record they changed, or null when that voice does not
  // exist.
  EXPECT_EQ(dev->SetVoiceVolume(0, 0, 99), dev->GetVoice(0, 0));
  EXPECT_EQ(dev->GetVoice(0, 0)->outVolume, 99);
  EXPECT_EQ(dev->SetVoicePitch(0, 0, -300)->outPitch, -300);
  EXPECT_EQ(dev->SetVoicePan(0, 0, 12)->outPan, 12);
  EXPECT_EQ(dev->SetVoicePan(0, 1, 12), nullptr);  // no second voice
}

TEST_F(LiveDeviceTest, ChannelWordsFromAnotherProcessAreChecked) {
  // A negative wait is clamped to 0, and the setter returns the channel record.
  EXPECT_EQ(dev->SetChannelWait(0, -500), dev->GetChannel(0));
  EXPECT_EQ(dev->GetChannel(0)->wait, 0);
  dev->SetChannelWait(0, 1234);
  EXPECT_EQ(dev->GetChannel(0)->wait, 1234);

  // Track 1's builder writes a note and a track end, then the track is finished, so its data gives
  // real in-range addresses.
  CTrackBuilder* b = song.GetTrack(1)->builder;
  b->WriteNote(60, 4);
  b->WriteTrackEnd();
  song.GetTrack(1)->FinishFrom(*b);
  const uint8_t* data = song.GetTrack(1)->data;
  ASSERT_NE(data, nullptr);

  // An address inside the track data is stored as given.
  dev->SetChannelStream(0, reinterpret_cast<intptr_t>(data + 1));
  EXPECT_EQ(dev->GetChannel(0)->stream, data + 1);
  // Past the stream, and an address of the driver's process: parked, shown.
  const intptr_t foreign = 0x00401234;
  // The one-past-end address lies outside the stream and is parked just like a foreign one, while
  // GetShownStream still reports the value passed in.
  dev->SetChannelStream(0, reinterpret_cast<intptr_t>(data + song.GetTrack(1)->dataBytes));
  EXPECT_EQ(dev->GetChannel(0)->stream, ParkedStream());
  dev->SetChannelStream(0, foreign);
  EXPECT_EQ(dev->GetChannel(0)->stream, ParkedStream());
  EXPECT_EQ(dev->GetShownStream(0), foreign);
  // Zero clears the stream to null rather than parking it.
  dev->SetChannelStream(0, 0);
  EXPECT_EQ(dev->GetChannel(0)->stream, nullptr);
  // The conductor channel, −1, goes through the same check and is parked.
  dev->SetChannelStream(-1, -1);
  EXPECT_EQ(dev->GetChannel(-1)->stream, ParkedStream());
  EXPECT_EQ(dev->SetChannelPeak(1, 777)->peak, 777);
}

TEST_F(LiveDeviceTest, SongOperations) {
  // SetTitle returns 0 for null and 1 otherwise; the copy keeps at most 63 bytes, so 100 letters
  // become 63.
  EXPECT_EQ(dev->SetTitle(nullptr), 0);
  EXPECT_EQ(dev->SetTitle("Short"), 1);
  EXPECT_STREQ(song.title, "Short");
  std::string longTitle(100, 'x');
  EXPECT_EQ(dev->SetTitle(longTitle.c_str()), 1);
  EXPECT_EQ(std::string(song.title), std::string(63, 'x'));
  // A two-byte character is never cut in half.
  std::string kanji = std::string(62, 'a') + "\x88\x9f";
  dev->SetTitle(kanji.c_str());
  // 62 letters plus a two-byte character would need 64 bytes, so the character is dropped whole.
  EXPECT_EQ(std::string(song.title), std::string(62, 'a'));

  dev->SetSpeed(300);
  EXPECT_EQ(dev->GetSpeed(), 300);
  dev->SetTempo(125);
  EXPECT_EQ(song.tempo, 125);
  dev->SetTempoBase(2500);
  EXPECT_EQ(song.tempoBase, 2500);
  dev->SuspendChannels(1);
  EXPECT_EQ(song.channelsSuspended, 1);
  EXPECT_EQ(dev->VoiceQueryStub(0, 0), -1);

  // Without a loader list: nothing registered.
  char out[LoaderExtensionsBufferSize] = "junk";
  // With no loader list, GetLoaderExtensions returns null and empties its buffer, GetLoaderFormat
  // gives 1, and GetLoaderFilter returns its buffer emptied.
  EXPECT_EQ(dev->GetLoaderExtensions(out, 0), nullptr);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(dev->GetLoaderFormat(0), 1);
  char filter[8] = "junk";
  EXPECT_EQ(dev->GetLoaderFilter(filter, sizeof filter), filter);
  EXPECT_STREQ(filter, "");
  // No instrument-file reader yet: the load-patch operation fails.
  EXPECT_EQ(dev->LoadPatch(3, "missing.pat"), -1);
  EXPECT_EQ(dev->LoadSample(99, "x.wav"), -1);
  // SetupSample gives 0 for the unknown index 99 and 1 for the sample added in SetUp.
  EXPECT_EQ(dev->SetupSample(99), 0);
  EXPECT_EQ(dev->SetupSample(0), 1);
  // MapSample ties sample 0 to program 7, so program 7 at note 60 yields that same sample record.
  EXPECT_EQ(dev->MapSample(0, 7, 0, 0, 60, 60), 0);
  EXPECT_EQ(dev->GetProgramSample(7, 60), dev->GetSample(0));
  EXPECT_EQ(dev->MapSample(0, 0, 129, 1, 60, 60), 0);  // no such bank: no instrument
  EXPECT_EQ(dev->SetInstrumentName(9, 0, 0, "OPM INST."), 1);
  // With 200 as its second argument, SetInstrumentName returns 0.
  EXPECT_EQ(dev->SetInstrumentName(0, 200, 0, "none"), 0);
  dev->SetAmplify(1.0);
  EXPECT_DOUBLE_EQ(song.amplify, 1.0);
  dev->SetAmplify(0.0);  // ignored
  EXPECT_DOUBLE_EQ(song.amplify, 1.0);
}

// The set-amplify slot, live and record alike, gives the song the loader's
// amplification divided by the mixingamp setting its services carry; a
// setting that is not positive and finite divides by 1.
TEST(DeviceSetAmplify, DividesByTheMixingAmpOfTheSongsServices) {
  struct Case {
    double mixingAmp, given, amplify;
  };
  // 1.2 / 2 = 0.6 and 1.0 / 0.5 = 2.0; the zero, negative and infinite settings leave the given
  // value unchanged.
  const Case cases[] = {{1.0, 1.2, 1.2}, {2.0, 1.2, 0.6},  {0.5, 1.0, 2.0},
                        {0.0, 1.2, 1.2}, {-2.0, 1.2, 1.2}, {HUGE_VAL, 1.2, 1.2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mixingAmp);
    SongServices services;
    services.mixingAmp = c.mixingAmp;
    CSong song(services);
    CSoundDevice* const devices[] = {song.LiveDevice(), song.RecordDevice()};
    for (CSoundDevice* dev : devices) {
      // Zeroing amplify before each device makes the check see that device's write, not the
      // previous device's.
      song.amplify = 0.0;
      dev->SetAmplify(c.given);
      EXPECT_DOUBLE_EQ(song.amplify, c.amplify);
    }
  }
}

// Bad channels per slot: -1 or null as the interface says.
TEST_F(LiveDeviceTest, BadChannelsGiveMinusOneOrNull) {
  // 2 is the first index past the two channels, and INT_MIN and INT_MAX test the range check at
  // its extremes.
  for (int ch : {2, -3, 1000, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(ch);
    EXPECT_EQ(dev->TrackEnd(ch), -1);
    EXPECT_EQ(dev->KeyOn(ch, 60, 100), -1);
    EXPECT_EQ(dev->SlideNote(ch, 60, -1), -1);
    EXPECT_EQ(dev->KeyOff(ch, 60), -1);
    EXPECT_EQ(dev->NoteCut(ch, 60), -1);
    EXPECT_EQ(dev->SetPitch(ch, 1), -1);
    EXPECT_EQ(dev->SetVolume(ch, 1), -1);
    EXPECT_EQ(dev->SlideVolume(ch, 1), -1);
    EXPECT_EQ(dev->SetPan(ch, 1), -1);
    // SetVolumeLR and SetVoiceFrequency give 0 even for a bad channel, unlike every other
    // operation here.
    EXPECT_EQ(dev->SetVolumeLR(ch, 3, 4), 0);
    EXPECT_EQ(dev->SetInstrument(ch, 0), -1);
    EXPECT_EQ(dev->SetEffect(ch, 0, 0), -1);
    EXPECT_EQ(dev->SetEffectParam(ch, 0, 0, 0), -1);
    EXPECT_EQ(dev->AttachmentControl(ch, 0, 0), -1);
    EXPECT_EQ(dev->GetVoiceCount(ch), -1);
    EXPECT_EQ(dev->SetPolyphony(ch, 2), -1);
    EXPECT_EQ(dev->GetEffectParam(ch, 0, 0), -1);
    EXPECT_EQ(dev->GetVoice(ch, 0), nullptr);
    EXPECT_EQ(dev->GetChannel(ch), nullptr);
    EXPECT_EQ(dev->GetChannelInstrument(ch), nullptr);
    EXPECT_EQ(dev->SetChannelWait(ch, 1), nullptr);
    EXPECT_EQ(dev->SetChannelStream(ch, 0), nullptr);
    EXPECT_EQ(dev->SetChannelPeak(ch, 1), nullptr);
    EXPECT_EQ(dev->SetVoiceVolume(ch, 0, 1), nullptr);
    EXPECT_EQ(dev->SetVoicePitch(ch, 0, 1), nullptr);
    EXPECT_EQ(dev->SetVoicePan(ch, 0, 1), nullptr);
    EXPECT_EQ(dev->SetVoiceFrequency(ch, 0, 44100), 0);
  }
  // Index arguments are checked at both ends, including a bad voice index on a valid channel.
  for (int i : {-1, 1000, INT_MIN}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dev->GetSample(i), nullptr);
    EXPECT_EQ(dev->GetAttachment(i), nullptr);
    EXPECT_EQ(dev->GetEffectPlugin(i), nullptr);
    EXPECT_EQ(dev->GetPoolVoice(i), nullptr);
    EXPECT_EQ(dev->GetAttachmentName(i), nullptr);
    EXPECT_EQ(dev->GetVoice(0, i), nullptr);
  }
  // Both conductor numbers name the conductor.
  EXPECT_EQ(dev->GetChannel(-1), &song.Conductor());
  EXPECT_EQ(dev->GetChannel(-2), &song.Conductor());
}

// --- record device ---

std::vector<uint8_t> Bytes(const TrackRecord* t) {
  // The finished bytes of a track, or an empty vector when the track or its data is missing.
  if (!t || !t->data) return {};
  return std::vector<uint8_t>(t->data, t->data + t->dataBytes);
}

std::vector<uint8_t> Pending(const TrackRecord* t) {
  // The builder's unfinished bytes; the track must have a builder.
  const CTrackBuilder* b = t->builder;
  return std::vector<uint8_t>(b->buffer, b->buffer + b->length);
}

class RecordDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rec = song.recordDevice;
    // This CreateSong gives tracks 0 to 3, so track 4 is the first bad one.
    ASSERT_EQ(rec->CreateSong(0, 0, 4, 3, 4, 0), 0);
  }
  CSong song;
  IRecordDevice* rec = nullptr;
};

TEST_F(RecordDeviceTest, TheExampleTrack) {
  EXPECT_EQ(rec->KeyOn(1, 60, -1), 0);
  EXPECT_EQ(rec->Wait(1, 48), 0);
  EXPECT_EQ(rec->KeyOff(1, 60), 0);
  EXPECT_EQ(rec->TrackEnd(1), 0);
  // Finishing moves the builder's bytes into data, sets the length to the total wait (48 here),
  // and leaves the builder with no buffer.
  EXPECT_EQ(rec->FinishTrack(1), 0);
  const CTrack* t = song.GetTrack(1);
  EXPECT_EQ(Bytes(t), (std::vector<uint8_t>{0x3C, 0x90, 0x00, 0x90, 0x30, 0x92, 0x3C, 0x91, 0x00, 0x80}));
  EXPECT_EQ(t->finished, 1);
  EXPECT_EQ(t->length, 48);
  EXPECT_EQ(t->builder->length, 0);
  EXPECT_EQ(t->builder->buffer, nullptr);
}

TEST_F(RecordDeviceTest, EventsWritten) {
  using B = std::vector<uint8_t>;
  struct Case {
    const char* what;
    void (*call)(IRecordDevice*);
    B bytes;
  };
  // Out-of-range inputs write nothing (velocity below −1, note 128, slide source 200), values too
  // large are clamped (velocity 300 to 0x7F, volume 300 to 0xFF, pan 500 to 0x7F), and multi-byte
  // values are little-endian, so 0x01020304 becomes 04 03 02 01.
  const Case cases[] = {
      {"velocity", [](IRecordDevice* r) { r->KeyOn(1, 60, 100); }, {0x3C, 0x64, 0x00}},
      {"velocity 0", [](IRecordDevice* r) { r->KeyOn(1, 60, 0); }, {0x92, 0x3C, 0x91, 0x00}},
      {"velocity below -1", [](IRecordDevice* r) { r->KeyOn(1, 60, -2); }, {}},
      {"velocity above 127", [](IRecordDevice* r) { r->KeyOn(1, 60, 300); }, {0x3C, 0x7F, 0x00}},
      {"note above 127", [](IRecordDevice* r) { r->KeyOn(1, 128, 100); }, {}},
      {"slide from -1", [](IRecordDevice* r) { r->SlideNote(1, 64, -1); }, {0x9F, 0x93, 0x40, 0x00}},
      {"slide from 60", [](IRecordDevice* r) { r->SlideNote(1, 64, 60); }, {0x92, 0x3C, 0x93, 0x40, 0x00}},
      {"slide from 200", [](IRecordDevice* r) { r->SlideNote(1, 64, 200); }, {}},
      {"key off all", [](IRecordDevice* r) { r->KeyOff(1, -1); }, {0x91, 0x00}},
      {"note cut", [](IRecordDevice* r) { r->NoteCut(1, 60); }, {0x92, 0x3C, 0x9E, 0x00}},
      {"pitch 0 after create", [](IRecordDevice* r) { r->SetPitch(2, 0); }, {}},
      {"pitch", [](IRecordDevice* r) { r->SetPitch(1, -2); }, {0x94, 0xFE, 0xFF, 0x00}},
      {"volume clamped", [](IRecordDevice* r) { r->SetVolume(1, 300); }, {0xA0, 0xFF, 0x00}},
      {"slide volume clamped", [](IRecordDevice* r) { r->SlideVolume(1, INT_MIN); }, {0xA1, 0x80, 0x00}},
      {"pan clamped", [](IRecordDevice* r) { r->SetPan(1, 500); }, {0xAC, 0x7F, 0x00}},
      {"volume LR",
       [](IRecordDevice* r) { r->SetVolumeLR(1, 0, 200); },
       {0xA0, 0xC8, 0x00, 0xAC, 0x7F, 0x00}},
      {"instrument", [](IRecordDevice* r) { r->SetInstrument(1, 5); }, {0xA8, 0x05, 0x00}},
      {"effect", [](IRecordDevice* r) { r->SetEffect(1, 2, 3); }, {0xE0, 0x02, 0x03, 0x00}},
      {"effect param",
       [](IRecordDevice* r) { r->SetEffectParam(1, 1, 2, 0x01020304); },
       {0xE1, 0x01, 0x02, 0x04, 0x03, 0x02, 0x01, 0x00}},
      {"attachment control",
       [](IRecordDevice* r) { r->AttachmentControl(1, 7, 8); },
       {0xC8, 0x07, 0x08, 0x00}},
      {"polyphony", [](IRecordDevice* r) { r->SetPolyphony(1, 16); }, {0xC0, 0x10, 0x00}},
      {"loop",
       [](IRecordDevice* r) {
         r->LoopStart(1, 3);
         r->LoopEnd(1);
       },
       {0x84, 0x00, 0x03, 0x84, 0x01}},
      {"wait then event",
       [](IRecordDevice* r) {
         r->Wait(1, 100);
         r->TrackEnd(1);
       },
       {0x90, 0x64, 0x80}},
      {"negative wait dropped",
       [](IRecordDevice* r) {
         r->Wait(1, -5);
         r->TrackEnd(1);
       },
       {0x80}},
  };
  // Each case records into a fresh song, so no pending wait or value from an earlier case carries
  // over.
  for (const Case& c : cases) {
    CSong fresh;
    fresh.recordDevice->CreateSong(0, 0, 4, 3, 4, 0);
    c.call(fresh.recordDevice);
    // Only pending bytes are compared, since no case finishes its track.
    EXPECT_EQ(Pending(fresh.GetTrack(1)), c.bytes) << c.what;
  }
}

// Tempo operations go to track 0 whichever track just played; 2500 = 0x09C4 is written as C4 09
// and 1000 = 0x03E8 as E8 03.
TEST_F(RecordDeviceTest, TempoGoesToTrackZero) {
  rec->KeyOn(2, 60, -1);
  EXPECT_EQ(rec->SetTempo(120), 0);
  EXPECT_EQ(rec->SetTempoBase(2500), 0);
  EXPECT_EQ(rec->SetEnvelopeTempo(8), 0);
  EXPECT_EQ(rec->SetEnvelopeBase(1000), 0);
  EXPECT_EQ(Pending(song.GetTrack(0)),
            (std::vector<uint8_t>{0x81, 0x00, 120, 0, 0, 0, 0x00, 0x81, 0x01, 0xC4, 0x09, 0, 0, 0x00,
                                  0x81, 0x02, 8,   0, 0, 0, 0x00, 0x81, 0x03, 0xE8, 0x03, 0, 0, 0x00}));
  EXPECT_EQ(Pending(song.GetTrack(2)), (std::vector<uint8_t>{0x3C, 0x90, 0x00}));
}

TEST_F(RecordDeviceTest, ClearAndFinish) {
  rec->KeyOn(1, 60, -1);
  rec->Wait(1, 48);
  rec->TrackEnd(1);
  rec->FinishTrack(1);
  // This wait adds to the finished length: 48 + 10 = 58; ClearTrack then drops the data and the
  // finished flag but keeps both the length and the pending wait.
  rec->Wait(1, 10);
  EXPECT_EQ(rec->ClearTrack(1), 0);
  const CTrack* t = song.GetTrack(1);
  EXPECT_EQ(t->finished, 0);
  EXPECT_EQ(t->data, nullptr);
  EXPECT_EQ(rec->GetTrackLength(1), 58);
  // The pending wait stays and is written before the next event.
  rec->TrackEnd(1);
  EXPECT_EQ(Pending(t), (std::vector<uint8_t>{0x90, 0x0A, 0x80}));
  rec->FinishTrack(1);
  // Finishing again keeps 58, because the wait was already counted.
  EXPECT_EQ(t->length, 58);
}

TEST_F(RecordDeviceTest, BadTracksGiveMinusOne) {
  // 4 is the first index past tracks 0 to 3.
  for (int track : {4, -1, 1000, INT_MIN}) {
    SCOPED_TRACE(track);
    EXPECT_EQ(rec->TrackEnd(track), -1);
    EXPECT_EQ(rec->KeyOn(track, 60, -1), -1);
    EXPECT_EQ(rec->SlideNote(track, 60, -1), -1);
    EXPECT_EQ(rec->KeyOff(track, 60), -1);
    EXPECT_EQ(rec->NoteCut(track, 60), -1);
    EXPECT_EQ(rec->SetPitch(track, 5), -1);
    EXPECT_EQ(rec->SetVolume(track, 5), -1);
    EXPECT_EQ(rec->SlideVolume(track, 5), -1);
    EXPECT_EQ(rec->SetPan(track, 5), -1);
    EXPECT_EQ(rec->SetInstrument(track, 5), -1);
    EXPECT_EQ(rec->SetEffect(track, 0, 0), -1);
    EXPECT_EQ(rec->SetEffectParam(track, 0, 0, 0), -1);
    EXPECT_EQ(rec->AttachmentControl(track, 0, 0), -1);
    EXPECT_EQ(rec->SetPolyphony(track, 2), -1);
    EXPECT_EQ(rec->Wait(track, 2), -1);
    EXPECT_EQ(rec->LoopStart(track, 2), -1);
    EXPECT_EQ(rec->LoopEnd(track), -1);
    EXPECT_EQ(rec->ClearTrack(track), -1);
    EXPECT_EQ(rec->FinishTrack(track), -1);
    EXPECT_EQ(rec->GetTrackLength(track), -1);
  }
  // The reserved slots do nothing and return 0.
  EXPECT_EQ(rec->Reserved55(1, 2, 3), 0);
  // Without tracks the tempo operations have nowhere to write.
  CSong empty;
  EXPECT_EQ(empty.recordDevice->SetTempo(120), -1);
  EXPECT_EQ(empty.recordDevice->SetTempoBase(120), -1);
  EXPECT_EQ(empty.recordDevice->SetEnvelopeTempo(120), -1);
  EXPECT_EQ(empty.recordDevice->SetEnvelopeBase(120), -1);
  // The shared operations keep their channel meaning on the record device.
  EXPECT_EQ(rec->GetChannel(3), nullptr);
  EXPECT_NE(rec->GetChannel(-1), nullptr);
}

TEST_F(RecordDeviceTest, HugeWaitsKeepTheTotalInRange) {
  // Two waits of INT_MAX would overflow an int; the total stays at INT_MAX instead of wrapping.
  rec->Wait(1, INT_MAX);
  rec->Wait(1, INT_MAX);
  EXPECT_EQ(rec->GetTrackLength(1), INT_MAX);
}

}  // namespace
