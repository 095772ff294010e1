// The loader protocol across a library boundary: a loader plug-in that logs
// its messages and calls every sound-device slot by index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CSoundDevice.h"
#include "LoaderInfo.h"
#include "SampleDesc.h"
#include "TestLoaderApi.h"
#include "TestLoaderFixture.h"
#include "engine/devices/LiveDevice.h"
#include "engine/devices/RecordDevice.h"
#include "engine/mix/Attachment.h"
#include "engine/sequencer/Channel.h"
#include "engine/sequencer/Voice.h"
#include "engine/song/Song.h"
#include "engine/song/Track.h"
#include "engine/song/TrackBuilder.h"
#include "loading/LoaderList.h"
#include "platform/library/DynamicLibrary.h"
#include "support/SampleDescs.h"
#include "support/TestPaths.h"

namespace {

// Version 255 and a null procedure each make AddExtension answer 0 and leave the list empty. Only
// the defaults register, and because Configure cleared the log just before, Init is the only
// message.
TEST_F(TestLoaderPlugin, RegistrationChecksTheRecord) {
  CLoaderList list;
  TestLoaderConfig c = TestLoaderDefaults;
  c.version = 255;
  Configure(c);
  EXPECT_EQ(list.AddExtension("tlt", path.c_str()), 0);
  c.version = LoaderInfoVersion;
  c.hasProc = 0;
  Configure(c);
  EXPECT_EQ(list.AddExtension("tlt", path.c_str()), 0);
  EXPECT_EQ(list.count, 0);
  Configure(TestLoaderDefaults);
  EXPECT_EQ(list.AddExtension("tlt", path.c_str()), 1);
  EXPECT_STREQ(list.Get(0)->info.name, "TEST");
  EXPECT_EQ(Messages(), (std::vector<int32_t>{LoaderMsgInit}));
}

// What a streaming loader sees, in order; Attach names the song each time.
TEST_F(TestLoaderPlugin, MessageOrderOfAStreamingLoader) {
  TestLoaderConfig c = TestLoaderDefaults;
  c.streaming = 1;
  Configure(c);
  CLoaderList list;
  ASSERT_EQ(list.AddExtension("tlt", path.c_str()), 1);
  CSong song;
  song.Create(0, 0, 4, 2, 3);
  // Clearing here drops earlier messages, so the log starts at the open.
  clear();
  ASSERT_EQ(list.OpenSong(&song, "dir/Song.TLT", 0, LoadFlagAll), 0);
  ASSERT_EQ(list.GetActiveFor(&song), list.Get(0));
  song.Rewind(0);
  // Holds two int32_t values per frame for 512 frames.
  std::vector<int32_t> block(2 * 512);
  song.Render(block.data(), 512);
  song.Rewind(1);
  song.SendLoaderMessage(LoaderMsgHalt, 0, 0);
  song.Reset();
  // An Attach naming the song precedes each message from Start to Halt, and Close ends the
  // sequence without one.
  const std::vector<int32_t> want = {LoaderMsgAttach, LoaderMsgLoad,   LoaderMsgAttach, LoaderMsgStart,
                                     LoaderMsgAttach, LoaderMsgRender, LoaderMsgAttach, LoaderMsgGetPlayState,
                                     LoaderMsgAttach, LoaderMsgStop,   LoaderMsgAttach, LoaderMsgHalt,
                                     LoaderMsgClose};
  EXPECT_EQ(Messages(), want);
  for (auto& e : Log()) {
    if (e.message == LoaderMsgAttach) {
      EXPECT_EQ(e.a, reinterpret_cast<intptr_t>(&song));
      EXPECT_EQ(e.b, reinterpret_cast<intptr_t>(song.liveDevice));
    }
    if (e.message == LoaderMsgLoad) {
      EXPECT_STREQ(reinterpret_cast<const char*>(e.a), "dir/Song.TLT");
      EXPECT_EQ(e.b, LoadFlagAll);
    }
    if (e.message == LoaderMsgRender) {
      EXPECT_EQ(e.a, reinterpret_cast<intptr_t>(song.liveDevice));
      EXPECT_EQ(e.b, 512);
    }
  }
}

// A streaming loader that suspends the channels from inside its own render
// does not wait for the block it is rendering.
TEST_F(TestLoaderPlugin, SuspendingFromInsideTheRenderReturns) {
  TestLoaderConfig c = TestLoaderDefaults;
  c.streaming = 1;
  c.suspendInRender = 1;
  Configure(c);
  CLoaderList list;
  ASSERT_EQ(list.AddExtension("tlt", path.c_str()), 1);
  CSong song;
  song.Create(0, 0, 2, 1, 2);
  ASSERT_EQ(list.OpenSong(&song, "a.tlt", 0, LoadFlagAll), 0);
  std::vector<int32_t> block(2 * 128);
  song.Render(block.data(), 128);
  // Render came back instead of waiting on its own block: channels stay suspended and busy has
  // returned to 0.
  EXPECT_EQ(song.channelsSuspended, 1);
  EXPECT_EQ(song.busy.load(), 0);
}

// The song the plug-in records, written here with the track builder.
void BuildWithTrackBuilder(CSong& song, const int8_t* wave) {
  song.Create(1, 1, 4, 2, 3);
  std::strcpy(song.title, "test song");
  SampleDesc desc = tolvtest::MakeSampleDesc(wave, 8, 64, 22050, 0, 64);
  ASSERT_EQ(song.liveDevice->AddSample(0, &desc), 0);
  CTrackBuilder c;
  c.WriteTempo(120);
  c.WriteTempoBase(2500);
  c.AddWait(192);
  c.WriteTrackEnd();
  song.GetTrack(0)->FinishFrom(c);
  for (int t = 1; t <= 2; ++t) {
    CTrackBuilder b;
    b.WriteInstrument(0, 0);
    b.WriteVolume(200, 0);
    b.WritePan(t == 1 ? -40 : 40, 0);
    b.WriteLoopStart(2);
    // RecordSong passes velocity -1 to KeyOn on track 2, and the comparison expects that to write
    // the same bytes as WriteNote.
    if (t == 1)
      b.WriteKeyOn(60, 100, 0);
    else
      b.WriteNote(60, 0);
    b.AddWait(48);
    b.WriteKeyOff(60, 0);
    b.WritePitch(512, 0);
    b.WriteSlideVolume(-20, 0);
    b.AddWait(48);
    b.WriteLoopEnd();
    b.WriteTrackEnd();
    song.GetTrack(t)->FinishFrom(b);
  }
}

// Copies a track's finished data. A missing track, or one without data, gives an empty vector, so
// such tracks can still be compared.
std::vector<uint8_t> Bytes(CSong& song, int t) {
  const CTrack* r = song.GetTrack(t);
  return r && r->data ? std::vector<uint8_t>(r->data, r->data + r->dataBytes) : std::vector<uint8_t>{};
}

TEST_F(TestLoaderPlugin, RecordedSongEqualsTheTrackBuilderSong) {
  TestLoaderConfig c = TestLoaderDefaults;
  c.recordOnLoad = 1;
  Configure(c);
  CLoaderList list;
  ASSERT_EQ(list.AddExtension("tlt", path.c_str()), 1);
  CSong recorded, built;
  ASSERT_EQ(list.OpenSong(&recorded, "song.tlt", 0, LoadFlagAll), 0);
  // After a non-streaming load, no loader is left active.
  EXPECT_EQ(list.GetActive(), nullptr);
  int8_t wave[64];
  for (int n = 0; n < 64; ++n) wave[n] = int8_t(n < 32 ? 64 : -64);
  BuildWithTrackBuilder(built, wave);
  ASSERT_EQ(recorded.trackCount, 3);
  EXPECT_STREQ(recorded.title, "test song");
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(recorded.GetTrack(t)->finished, 1);
    EXPECT_EQ(Bytes(recorded, t), Bytes(built, t)) << "track " << t;
    EXPECT_EQ(recorded.GetTrack(t)->length, built.GetTrack(t)->length) << "track " << t;
  }
  EXPECT_EQ(recorded.songLength, 192);  // track 0's length, by the fix-up
  ASSERT_EQ(recorded.Rewind(0), 1);
  ASSERT_EQ(built.Rewind(0), 1);
  std::vector<int32_t> a(2 * 1024), b(2 * 1024);
  bool sounded = false;
  // 64 blocks of 1024 frames must match sample for sample. sounded rules out a match that is only
  // silence on both sides.
  for (int blockNo = 0; blockNo < 64; ++blockNo) {
    recorded.Render(a.data(), 1024);
    built.Render(b.data(), 1024);
    ASSERT_EQ(a, b) << "block " << blockNo;
    sounded |= std::any_of(a.begin(), a.end(), [](int32_t s) { return s != 0; });
  }
  EXPECT_TRUE(sounded);
}

// Every slot of the live device, called by index from the plug-in.
TEST_F(TestLoaderPlugin, EveryLiveSlotByIndex) {
  TestLoaderConfig c = TestLoaderDefaults;
  c.probeResult = 1;
  Configure(c);
  CLoaderList list;
  ASSERT_EQ(list.AddExtension("tlt", path.c_str()), 1);
  CSong song;
  song.SetServices(list.Services());
  CLiveDevice* dev = song.LiveDevice();
  // Each exercised index is marked, and the final loop requires every slot below DeviceSlotCount
  // to have been called.
  std::vector<bool> called(DeviceSlotCount);
  auto call = [&](int slot, std::vector<intptr_t> args, double amplify = 0) {
    called[slot] = true;
    // Arguments are padded with zeros to six words, because CallSlot reads up to six positions by
    // index.
    args.resize(6);
    return callSlot(dev, TestDeviceLive, slot, args.data(), amplify);
  };
  auto P = [](const void* p) { return reinterpret_cast<intptr_t>(p); };
  // Only wave[0] is 40; the remaining 63 samples are zero.
  int8_t wave[64] = {40};
  SampleDesc desc = tolvtest::MakeSampleDesc(wave, 8, 64, 22050, 0, 64);

  EXPECT_EQ(call(31, {1, 1, 8, 2, 3, 99}), 0);
  EXPECT_EQ(song.channelCount, 2);
  EXPECT_EQ(song.trackCount, 3);
  EXPECT_EQ(call(34, {0, P(&desc)}), 0);
  EXPECT_EQ(call(10, {0, 0}), 0);
  EXPECT_EQ(song.GetChannel(0)->Template().program, 0);
  EXPECT_EQ(call(1, {0, 60, 100}), 0);
  // Channel 5 does not exist in a song with 2 channels, so the call answers -1.
  EXPECT_EQ(call(1, {5, 60, 100}), -1);
  CChannel* ch0 = song.GetChannel(0);
  EXPECT_EQ(call(23, {0}), 1);
  EXPECT_EQ(call(24, {0, 0}), P(ch0->GetVoice(0)));
  EXPECT_EQ(ch0->GetVoice(0)->volume, 100);
  EXPECT_EQ(call(2, {0, 64, -1}), 0);
  EXPECT_EQ(ch0->GetVoice(0)->note, 64);
  EXPECT_EQ(call(56, {0, 0, 33}), P(ch0->GetVoice(0)));
  EXPECT_EQ(ch0->GetVoice(0)->outVolume, 33);
  EXPECT_EQ(call(57, {0, 0, -44}), P(ch0->GetVoice(0)));
  EXPECT_EQ(ch0->GetVoice(0)->outPitch, -44);
  EXPECT_EQ(call(58, {0, 0, 55}), P(ch0->GetVoice(0)));
  EXPECT_EQ(ch0->GetVoice(0)->outPan, 55);
  // 88200 is 4 times the sample's 22050 rate, and the expected step 131072 is 4 × 32768.
  call(59, {0, 0, 88200});
  EXPECT_EQ(ch0->GetVoice(0)->step, 131072);
  EXPECT_EQ(call(13, {0, 1, 2}), 0);
  EXPECT_EQ(call(3, {0, 64}), 0);
  EXPECT_EQ(call(4, {0, -1}), 0);
  EXPECT_EQ(call(0, {0}), 0);
  EXPECT_EQ(ch0->stream, nullptr);
  EXPECT_EQ(call(5, {0, 100}), 0);
  EXPECT_EQ(ch0->pitch, 100);
  EXPECT_EQ(call(6, {0, 99}), 0);
  EXPECT_EQ(ch0->volume, 99);
  EXPECT_EQ(call(7, {0, -9}), 0);
  // Slot 7 slides the volume by -9, so 99 becomes 90.
  EXPECT_EQ(ch0->volume, 90);
  EXPECT_EQ(call(8, {0, -20}), 0);
  EXPECT_EQ(ch0->pan, -20);
  EXPECT_EQ(call(9, {1, 0, 200}), 0);
  EXPECT_EQ(song.GetChannel(1)->volume, 200);
  // Left 0 and right 200 are expected to come out as volume 200 and pan 127.
  EXPECT_EQ(song.GetChannel(1)->pan, 127);
  EXPECT_EQ(call(11, {0, 0, 0}), 0);
  EXPECT_EQ(call(12, {0, 0, 0, 0}), 0);
  EXPECT_EQ(call(14, {125}), 0);
  EXPECT_EQ(song.tempo, 125);
  EXPECT_EQ(call(15, {2500}), 0);
  EXPECT_EQ(song.tempoBase, 2500);
  EXPECT_EQ(call(16, {9}), 0);
  EXPECT_EQ(song.envelopeTempo, 9);
  EXPECT_EQ(call(17, {1001}), 0);
  EXPECT_EQ(song.envelopeBase, 1001);
  EXPECT_EQ(call(18, {0}), P(song.GetSample(0)));
  EXPECT_EQ(call(19, {0}), P(song.FindInstrument(0, 0, 0)));
  EXPECT_NE(song.FindInstrument(0, 0, 0), nullptr);
  EXPECT_EQ(call(20, {1}), P(song.GetAttachment(1)));
  EXPECT_EQ(call(21, {3}), P(song.GetEffectPlugin(3)));
  EXPECT_EQ(call(22, {0, 0}), -1);
  EXPECT_EQ(call(25, {2}), P(song.GetPoolVoice(2)));
  EXPECT_EQ(call(26, {1}), P(song.GetChannel(1)));
  // Channel index -2 answers the conductor rather than a channel.
  EXPECT_EQ(call(26, {-2}), P(&song.Conductor()));
  EXPECT_EQ(call(27, {0}), P(song.FindInstrument(0, 0, 0)));
  EXPECT_EQ(call(28, {P(song.FindInstrument(0, 0, 0)), 60}), P(song.GetSample(0)));
  EXPECT_EQ(call(29, {0, -1}), P(song.GetSample(0)));
  EXPECT_STREQ(reinterpret_cast<const char*>(call(30, {0})), song.GetAttachment(0)->GetName());
  EXPECT_EQ(call(32, {1, 3}), 0);
  EXPECT_EQ(song.GetChannel(1)->voiceLimit, 3);
  EXPECT_EQ(call(33, {P("by slot")}), 1);
  EXPECT_STREQ(song.title, "by slot");
  EXPECT_EQ(call(35, {0, P("x.pat")}), -1);
  EXPECT_EQ(call(36, {99, P("x.wav")}), -1);
  EXPECT_EQ(call(37, {40, P("x.efctplug")}), 0);
  EXPECT_EQ(call(38, {9, P("x.hsp")}), 0);
  EXPECT_EQ(call(39, {0}), 1);
  EXPECT_EQ(call(40, {0, 5, 0, 0, 60, 60}), 0);
  EXPECT_EQ(dev->GetProgramSample(5, 60), song.GetSample(0));
  EXPECT_EQ(call(41, {99, 0, 0, 0}), 0);
  EXPECT_EQ(call(42, {9, 0, 0, P("OPM INST.")}), 1);
  EXPECT_EQ(call(43, {0, 1}), song.SetTrack(0, 1));
  char buffer[LoaderExtensionsBufferSize];
  EXPECT_EQ(call(44, {P(buffer), 64}), P(buffer));
  EXPECT_STREQ(buffer, "*.tlt\nTLX\n;");
  // Slot 44 returns the list in pattern form, while slot 45 with 0 returns GetInfo's raw
  // extensions. Slot 45 with 1 answers 0.
  EXPECT_EQ(call(45, {P(buffer), 0}), P(buffer));
  EXPECT_STREQ(buffer, "tlt\nTLX\n");
  EXPECT_EQ(call(45, {P(buffer), 1}), 0);
  // Slot 46 reports the default formatId set in the configuration.
  EXPECT_EQ(call(46, {0}), 0x747374);
  uint8_t header[LoaderFileHeaderBytes + 1] = {};
  LoaderFileInfo info = {};
  // With probeResult 1, Proc's ProbeFile case fills the title.
  EXPECT_EQ(call(47, {P(header), P(&info)}), 1);
  EXPECT_STREQ(info.title, "probed");
  call(48, {}, 2.0);
  EXPECT_DOUBLE_EQ(song.amplify, 2.0);
  call(49, {300});
  EXPECT_EQ(song.speed, 300);
  EXPECT_EQ(call(50, {}), 300);
  EXPECT_EQ(call(51, {9, 0, 0}), -1);
  call(52, {1});
  EXPECT_EQ(song.channelsSuspended, 1);
  EXPECT_EQ(call(53, {0, 77}), P(ch0));
  EXPECT_EQ(ch0->wait, 77);
  // Slot 54 with -1 is expected to park the channel's stream.
  EXPECT_EQ(call(54, {0, -1}), P(ch0));
  EXPECT_EQ(ch0->stream, ParkedStream());
  EXPECT_EQ(call(55, {0, 5}), P(ch0));
  EXPECT_EQ(ch0->peak, 5);
  for (int slot = 0; slot < DeviceSlotCount; ++slot) EXPECT_TRUE(called[slot]) << "slot " << slot;
}

// The record device by index: slots 0..17 and 32 write what the named
// operations write, 49..54 are its own, 55..59 answer 0.
TEST_F(TestLoaderPlugin, EveryRecordSlotByIndex) {
  // bySlot is driven by index through the plug-in, and byName through the named methods. The same
  // calls in the same order must leave equal builder bytes and tick totals on every track.
  CSong bySlot, byName;
  bySlot.Create(0, 0, 2, 2, 3);
  byName.Create(0, 0, 2, 2, 3);
  CRecordDevice* r = byName.RecordDevice();
  auto call = [&](int slot, std::vector<intptr_t> args) {
    args.resize(6);
    return callSlot(bySlot.recordDevice, TestDeviceRecord, slot, args.data(), 0);
  };
  EXPECT_EQ(call(1, {1, 60, -1}), r->KeyOn(1, 60, -1));
  EXPECT_EQ(call(49, {1, 48}), r->Wait(1, 48));
  EXPECT_EQ(call(3, {1, 60}), r->KeyOff(1, 60));
  EXPECT_EQ(call(2, {1, 62, -1}), r->SlideNote(1, 62, -1));
  EXPECT_EQ(call(4, {1, 62}), r->NoteCut(1, 62));
  EXPECT_EQ(call(5, {2, 300}), r->SetPitch(2, 300));
  EXPECT_EQ(call(6, {2, 100}), r->SetVolume(2, 100));
  EXPECT_EQ(call(7, {2, -3}), r->SlideVolume(2, -3));
  EXPECT_EQ(call(8, {2, 9}), r->SetPan(2, 9));
  EXPECT_EQ(call(9, {2, 50, 100}), r->SetVolumeLR(2, 50, 100));
  EXPECT_EQ(call(10, {2, 4}), r->SetInstrument(2, 4));
  EXPECT_EQ(call(11, {2, 1, 2}), r->SetEffect(2, 1, 2));
  EXPECT_EQ(call(12, {2, 1, 2, 3}), r->SetEffectParam(2, 1, 2, 3));
  EXPECT_EQ(call(13, {2, 5, 6}), r->AttachmentControl(2, 5, 6));
  EXPECT_EQ(call(14, {120}), r->SetTempo(120));
  EXPECT_EQ(call(15, {2500}), r->SetTempoBase(2500));
  EXPECT_EQ(call(16, {8}), r->SetEnvelopeTempo(8));
  EXPECT_EQ(call(17, {1000}), r->SetEnvelopeBase(1000));
  EXPECT_EQ(call(32, {2, 4}), r->SetPolyphony(2, 4));
  EXPECT_EQ(call(50, {2, 3}), r->LoopStart(2, 3));
  EXPECT_EQ(call(51, {2}), r->LoopEnd(2));
  EXPECT_EQ(call(0, {2}), r->TrackEnd(2));
  // Slot 54 on track 1 is expected to answer 48, the ticks from the earlier 48-tick wait.
  EXPECT_EQ(call(54, {1}), 48);
  EXPECT_EQ(call(53, {2}), r->FinishTrack(2));
  EXPECT_EQ(call(52, {2}), r->ClearTrack(2));
  // Track 7 is rejected with -1 by both KeyOn and Wait.
  EXPECT_EQ(call(1, {7, 60, -1}), -1);
  EXPECT_EQ(call(49, {7, 1}), -1);
  // On the record layout, slots 55..59 go through the raw three-word call and must answer 0.
  for (int slot = 55; slot < 60; ++slot) EXPECT_EQ(call(slot, {1, 2, 3}), 0) << slot;
  for (int t = 0; t < 3; ++t) {
    const CTrackBuilder* a = bySlot.GetTrack(t)->builder;
    const CTrackBuilder* b = byName.GetTrack(t)->builder;
    EXPECT_EQ(std::vector<uint8_t>(a->buffer, a->buffer + a->length),
              std::vector<uint8_t>(b->buffer, b->buffer + b->length))
        << "track " << t;
    EXPECT_EQ(a->totalTicks, b->totalTicks);
  }
  // The example track, recorded by index.
  CSong example;
  example.Create(0, 0, 1, 1, 2);
  auto callEx = [&](int slot, std::vector<intptr_t> args) {
    args.resize(6);
    return callSlot(example.recordDevice, TestDeviceRecord, slot, args.data(), 0);
  };
  // Records key on, a 48-tick wait, key off, track end and finish on track 1. The expected bytes
  // fix the encoding, and the length comes from the single wait.
  callEx(1, {1, 60, -1});
  callEx(49, {1, 48});
  callEx(3, {1, 60});
  callEx(0, {1});
  callEx(53, {1});
  EXPECT_EQ(Bytes(example, 1),
            (std::vector<uint8_t>{0x3C, 0x90, 0x00, 0x90, 0x30, 0x92, 0x3C, 0x91, 0x00, 0x80}));
  EXPECT_EQ(example.GetTrack(1)->length, 48);
}

}  // namespace
