// Rewind, ResetChannels, SetTrack, fades, amplification, the effect
// libraries and the streaming loader inside Render.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "AttachmentInfo.h"
#include "LoaderInfo.h"
#include "SpineFixtures.h"
#include "engine/mix/Attachment.h"
#include "loading/LoaderList.h"
#include "support/platform/FakeLibraries.h"

namespace {

using namespace spinetest;

// A song of 4 channels with 5 finished tracks that play one long note each.
std::unique_ptr<CSong> FourChannels(int tracks = 5) {
  // Track 0 holds a conductor wait of 127 ticks. Track t holds a note of pitch 0x3C + t, so each
  // of the 4 channels plays a different pitch.
  auto song = std::make_unique<CSong>();
  song->Create(1, 1, 8, 4, tracks);
  SetTrackBytes(*song, 0, {0x90, 0x7F, 0x80});
  for (int t = 1; t < tracks; ++t)
    SetTrackBytes(*song, t, {0xA8, 0x00, 0x00, uint8_t(0x3C + t), 0x64, 0x7F, 0x80});
  return song;
}

TEST(Rewind, BindsTrackZeroToTheConductorAndTrackKPlusOneToChannelK) {
  auto song = FourChannels();
  // Rewind needs channelCount + 1 tracks, returning 1 when it binds and 0 when there are too few.
  EXPECT_EQ(song->Rewind(0), 1);
  EXPECT_EQ(song->Conductor().stream, song->Tracks()[0].data);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(song->Channels()[k].stream, song->Tracks()[k + 1].data);
}

TEST(Rewind, TooFewTracksBindsNothing) {
  auto song = FourChannels(4);
  EXPECT_EQ(song->Rewind(0), 0);
  EXPECT_EQ(song->Conductor().stream, nullptr);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(song->Channels()[k].stream, nullptr);
  CSong empty;
  EXPECT_EQ(empty.Rewind(0), 0);
}

TEST(Rewind, StopParksTheChannels) {
  auto song = FourChannels();
  song->Rewind(0);
  // Stopping clears the conductor's stream and parks every channel, still returning 1.
  EXPECT_EQ(song->Rewind(1), 1);
  EXPECT_EQ(song->Conductor().stream, nullptr);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(song->Channels()[k].stream, ParkedStream());
}

TEST(Rewind, AnUnfinishedTrackParksItsChannel) {
  auto song = FourChannels();
  // Clearing track 3 parks only channel 2, the one bound to it. The neighbouring channels keep
  // their tracks.
  song->Tracks()[3].Clear();
  EXPECT_EQ(song->Rewind(0), 1);
  EXPECT_EQ(song->Channels()[2].stream, ParkedStream());
  EXPECT_EQ(song->Channels()[1].stream, song->Tracks()[2].data);
  EXPECT_EQ(song->Channels()[3].stream, song->Tracks()[4].data);
}

TEST(Rewind, RestartsFromTheBeginning) {
  FakeVoices fake;
  auto song = FourChannels();
  song->Rewind(0);
  std::vector<int32_t> out(2 * 1000);
  song->Render(out.data(), 1000);
  EXPECT_EQ(fake.notes.size(), 4u);
  song->Rewind(0);
  // Rewind drops every channel's voices. The second pass's notes start at the 1000 frames already
  // rendered, not at 0.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(song->Channels()[k].voiceCount, 0);
  song->Render(out.data(), 1000);
  EXPECT_EQ(fake.notes.size(), 8u);
  EXPECT_EQ(fake.notes[4].time, 1000);  // the channel clock starts at samplesRendered
}

// The song's position (the title panel's play time) is what the conductor
// counted since the song last started: it counts every frame of every kind
// of piece a block is cut into and starts at 0 again at a restart; once the
// song has ended, or a fade has stopped it (within the block of the stop),
// it stands.
TEST(PlayTime, TheConductorCountsEveryKindOfPiece) {
  // One way of cutting a song into pieces, with what PlayedSinceStart must do afterwards.
  struct Case {
    const char* name;
    Bytes conductor;                  // track 0
    std::function<void(CSong&)> set;  // after the rewind
    std::vector<int> blocks;          // block sizes in turn
    int64_t standsAt;                 // -1 plays on; 0 within the block of its stop
  };
  // At the default 96 frames a tick, 5 ticks is 480 frames.
  const Bytes every5Ticks = {0x84, 0x00, 0x00, 0x90, 0x05, 0x84, 0x01, 0x80};  // an event every 480 frames
  const Case cases[] = {
      {"to the conductor's events, cut by blocks of many sizes",
       every5Ticks,
       nullptr,
       {1, 17, 480, 481, 4096},
       -1},
      {"cut at fade points", every5Ticks, [](CSong& s) { s.SetFadeOut(1, 3); }, {4096, 1000}, 0},
      {"with the ordinary channels suspended",
       every5Ticks,
       [](CSong& s) { s.channelsSuspended = 1; },
       {4096, 333},
       -1},
      {"of a parked conductor",
       every5Ticks,
       [](CSong& s) { s.conductor.stream = ParkedStream(); },
       {4096, 77},
       -1},
      {"up to the conductor's end", {0x90, 0x0A, 0x80}, nullptr, {700, 4096}, 960},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeVoices fake;
    auto song = std::make_unique<CSong>();
    song->Create(1, 1, 8, 1, 2);
    SetTrackBytes(*song, 0, c.conductor);
    SetTrackBytes(*song, 1, {0xA8, 0x00, 0x00, 0x3C, 0x64, 0x7F, 0x80});
    std::vector<int32_t> out;
    auto render = [&](int frames) {
      out.assign(size_t(frames) * 2, 0);
      song->Render(out.data(), frames);
    };
    // The 3000 frames before the first Rewind must not appear in PlayedSinceStart.
    render(3000);  // played before the start
    for (int start = 0; start < 2; ++start) {
      ASSERT_EQ(song->Rewind(0), 1);
      if (c.set) c.set(*song);
      EXPECT_EQ(song->PlayedSinceStart(), 0);
      int64_t played = 0, stands = -1;
      // Block sizes are cycled until 40000 frames have played. While playing, the count must match
      // the total exactly. At the first block with playState 0 it must fall inside that block, and
      // after that it must stay put.
      for (size_t i = 0; played < 40000; ++i) {
        const int n = c.blocks[i % c.blocks.size()];
        render(n);
        played += n;
        const int64_t at = song->PlayedSinceStart();
        if (song->playState != 0) {
          ASSERT_EQ(at, played);
        } else if (stands < 0) {
          stands = at;
          EXPECT_GE(at, played - n);
          EXPECT_LE(at, played);
        } else {
          ASSERT_EQ(at, stands) << "after " << played << " frames";
        }
      }
      EXPECT_EQ(stands >= 0, c.standsAt >= 0);
      // A standsAt of 0 only requires the count to stop, since the fade's stop point is not fixed
      // here. The conductor's end is pinned at 10 ticks, 960 frames.
      if (c.standsAt > 0) {
        EXPECT_EQ(stands, c.standsAt);
      }
      // Before the next start, the fade is set with a first argument of 0 and the conductor's
      // expression restored, so the second pass begins like the first.
      song->SetFadeOut(0, 30);
      song->conductor.expression = 255;
    }
  }
}

TEST(ResetChannels, FreesEveryVoiceAndLeavesNoStaleEntries) {
  FakeVoices fake;
  auto song = FourChannels();
  // Track 2 is cleared so channel 1 is parked and plays only the note started by hand.
  song->Tracks()[2].Clear();  // channel 1 is not set up again
  song->Rewind(0);
  song->Channels()[1].SetTemplate(0, -1, -1);
  CVoice* v = song->Channels()[1].NoteOn(70);
  ASSERT_NE(v, nullptr);
  std::vector<int32_t> out(2 * 100);
  song->Render(out.data(), 100);
  song->ResetChannels();
  for (int i = 0; i < song->voiceCount; ++i) EXPECT_EQ(song->Voices()[i].state, 0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(song->Channels()[k].voiceCount, 0) << k;
  // ResetChannels also clears the voice list slots, so no pointer to a freed voice remains.
  EXPECT_EQ(song->Channels()[1].voiceList[0], nullptr);
}

TEST(SetTrack, BindsAtOnce) {
  auto song = FourChannels();
  song->Rewind(0);
  song->Channels()[0].wait = 500;
  // SetTrack rebinds at once and leaves the wait alone; channel -1 is the conductor. Channel 4 and
  // track 5 are out of range, so they return 0 and leave the binding as it was.
  EXPECT_EQ(song->SetTrack(0, 3), 1);
  EXPECT_EQ(song->Channels()[0].stream, song->Tracks()[3].data);
  EXPECT_EQ(song->Channels()[0].wait, 500);
  EXPECT_EQ(song->SetTrack(-1, 2), 1);
  EXPECT_EQ(song->Conductor().stream, song->Tracks()[2].data);
  EXPECT_EQ(song->SetTrack(4, 1), 0);
  EXPECT_EQ(song->SetTrack(0, 5), 0);
  EXPECT_EQ(song->Channels()[0].stream, song->Tracks()[3].data);
}

// --- fades ---

TEST(Fade, StepLengths) {
  // The step is 44.1 frames per unit of the second argument, so 30 gives 1323 and 20 gives 882.
  // The countdown starts at one full step.
  auto song = FourChannels();
  EXPECT_EQ(song->SetFadeOut(1, 30, 0), 1);
  EXPECT_EQ(song->fadeStep, 1323);
  EXPECT_EQ(song->fadeCountdown, 1323);
  song->SetFadeOut(1, 20, 0);
  EXPECT_EQ(song->fadeStep, 882);
  song->SetFadeOut(1, 0, 0);  // never a fade step of 0 frames
  EXPECT_EQ(song->fadeStep, 1);
}

TEST(Fade, TakesExactly256StepsOfTheStepLength) {
  FakeVoices fake;
  auto song = std::make_unique<CSong>();
  song->Create(1, 1, 8, 1, 2);
  // The conductor waits 128 ticks between events, and the channel holds one note that outlasts the
  // fade.
  SetTrackBytes(*song, 0, {0x84, 0x00, 0x00, 0x90, 0x81, 0x00, 0x84, 0x01, 0x80});
  SetTrackBytes(*song, 1,
                {0xA8, 0x00, 0x00, 0x3C, 0x64, 0x00, 0x84, 0x00, 0x00, 0x90, 0x8F, 0x7F, 0x84, 0x01, 0x80});
  song->Rewind(0);
  song->SetFadeOut(1, 30, 0);
  std::vector<int32_t> out(2 * 4096);
  song->Render(out.data(), 4096);
  // Each fade point lowers the conductor's expression by one, and the master expression follows
  // it. Three points fit in 4096 frames, so 255 drops to 252.
  EXPECT_EQ(song->Conductor().expression, 252);  // fade points at 1323, 2646, 3969
  EXPECT_EQ(song->masterExpression, 252);
  // Every piece of the channel ends at a fade point, a block end or a
  // conductor event (every 128 ticks = 12288 frames).
  int64_t at = 0;
  for (int piece : fake.PiecesOf(&song->Channels()[0])) {
    at += piece;
    EXPECT_TRUE(at % 1323 == 0 || at % 4096 == 0 || at % 12288 == 0) << at;
  }
  int blocks = 1;
  // 256 steps of 1323 frames take about 83 blocks, so the 200-block cap only guards against a fade
  // that never ends.
  while (song->fadeOn && blocks < 200) {
    song->Render(out.data(), 4096);
    ++blocks;
  }
  EXPECT_EQ(song->fadeOn, 0);
  EXPECT_EQ(song->Conductor().expression, 255);  // set up again by the stop
  // The note sounded up to the 256th fade point, where the song stopped.
  ASSERT_FALSE(fake.notes.empty());
  // The note sounded for exactly 256 * 1323 frames, then the stop parked the channel and cleared
  // the conductor.
  EXPECT_EQ(fake.FramesOf(fake.notes[0].voice), 256 * 1323);
  EXPECT_EQ(song->Conductor().stream, nullptr);
  EXPECT_EQ(song->Channels()[0].stream, ParkedStream());
  song->Render(out.data(), 4096);
  EXPECT_EQ(song->playState, 0);
}

TEST(Fade, StepLowersTheConductorsExpressionThenStops) {
  auto song = FourChannels();
  song->Rewind(0);
  song->fadeOn = 1;
  song->Conductor().expression = 1;
  // A step at expression 1 reaches 0 and the fade goes on. The next step at 0 ends it and parks
  // the channels.
  song->FadeStep();
  EXPECT_EQ(song->Conductor().expression, 0);
  EXPECT_EQ(song->fadeOn, 1);
  song->FadeStep();
  EXPECT_EQ(song->fadeOn, 0);
  EXPECT_EQ(song->Channels()[0].stream, ParkedStream());
}

// --- amplification ---

std::vector<int> amplifyMessages;
// Records the first argument of each amplify message sent to the attachment and ignores every
// other message.
int RecordingProc(VoiceRecord*, int message, int a, int) {
  if (message == AttachMsgAmplify) amplifyMessages.push_back(a);
  return 0;
}
// Zeroed until each case fills in size, name and proc.
AttachmentInfo recordingInfo = {};

struct AmplifyCase {
  double amplify;
  int sent;
};

class Amplify : public ::testing::TestWithParam<AmplifyCase> {};

// Only attachment 3 records, and exactly one message must arrive per SetAmplify.
TEST_P(Amplify, SendsTheValueToEveryAttachment) {
  auto song = FourChannels();
  recordingInfo.size = AttachmentInfoSize;
  recordingInfo.name = "recorder";
  recordingInfo.proc = RecordingProc;
  song->attachments[3].AttachInfo(&recordingInfo);
  amplifyMessages.clear();
  song->SetAmplify(GetParam().amplify);
  EXPECT_EQ(amplifyMessages, std::vector<int>{GetParam().sent});
  EXPECT_EQ(song->amplifySet, 1);
  EXPECT_EQ(song->amplify, GetParam().amplify);
}

// The values are 2^28 divided by the amplification, less one. 1.0 gives 268435455, 2.0 gives
// 134217727 and 0.125 gives 2147483647. Zero gives INT32_MAX and negatives give 0.
INSTANTIATE_TEST_SUITE_P(Table, Amplify,
                         ::testing::Values(AmplifyCase{1.0, 268435455}, AmplifyCase{2.0, 134217727},
                                           AmplifyCase{0.125, 2147483647},
                                           // No amplification cannot be divided by: the loudest value.
                                           AmplifyCase{0.0, 2147483647}, AmplifyCase{-1.0, 0}));

TEST(Effects, LoadEffectOutOfRangeLeavesTheMasterUnbound) {
  auto song = FourChannels();
  // Slot 32 is past the 32 effects. A missing file, a null master effect, attachment 8 and an
  // empty name each return 0.
  EXPECT_EQ(song->LoadEffect(32, "lofi.efctplug"), 0);
  EXPECT_EQ(song->MasterSlot().bound, 0);
  EXPECT_EQ(song->LoadEffect(0, "missing.efctplug"), 0);
  EXPECT_EQ(song->LoadMasterEffect(nullptr), 0);
  EXPECT_EQ(song->LoadAttachment(8, "x.hsp"), 0);
  EXPECT_EQ(song->LoadAttachment(2, ""), 0);
}

TEST(Loader, NoActiveLoader) {
  auto song = FourChannels();
  EXPECT_EQ(song->SendLoaderMessage(LoaderMsgGetPlayState, 0, 0), 0);
  // WaitIdle(1) must not block while the busy word is free.
  song->WaitIdle(1);  // not busy: returns at once
}

// --- a streaming loader inside Render ---

int32_t renderAnswer = 0;
// Each frame count Render asks the loader for, in order.
std::vector<int32_t> renderAsked;
// A render request answers renderAnswer frames, or the whole request when renderAnswer is 0. The
// play state is always 7.
int32_t StreamProc(int32_t message, intptr_t, intptr_t b) {
  switch (message) {
    case LoaderMsgLoad:
      return 0;
    case LoaderMsgRender:
      renderAsked.push_back(int32_t(b));
      return renderAnswer == 0 ? int32_t(b) : renderAnswer;
    case LoaderMsgGetPlayState:
      return 7;
    default:
      return 0;
  }
}
// Marked streaming, so Render hands its blocks to this loader.
LoaderInfo streamInfo = {
    .version = LoaderInfoVersion,
    .title = "Stream",
    .name = "Stream",
    .infoText = "",
    .extensions = "stm",
    .proc = StreamProc,
    .streaming = 1,
};
const void* StreamGetInfo(int32_t) { return &streamInfo; }

class StreamingLoader : public ::testing::Test {
 protected:
  // The song is opened through the list so that it has an active loader, and Create then sizes it.
  void SetUp() override {
    renderAsked.clear();
    renderAnswer = 0;
    libs.Add("stream.dll", {{"GetInfo", reinterpret_cast<void*>(&StreamGetInfo)}});
    list.libraries = &libs;
    ASSERT_EQ(list.AddExtension("stm", "stream.dll"), 1);
    song.SetServices(list.Services());
    ASSERT_EQ(list.OpenSong(&song, "song.stm", 0, -1), 0);
    ASSERT_EQ(list.GetActiveFor(&song) != nullptr, true);
    song.Create(1, 1, 4, 1, 2);
  }
  // Standalone services are restored before the list and libraries members are destroyed.
  void TearDown() override { song.SetServices(SongServices::Standalone()); }
  FakeLibraries libs;
  CLoaderList list;
  CSong song;
  FakeVoices fake;
  std::vector<int32_t> out = std::vector<int32_t>(2 * 4096);
};

TEST_F(StreamingLoader, PiecesAreWhatTheLoaderRenders) {
  renderAnswer = 1000;
  song.Render(out.data(), 4096);
  // Each 1000-frame answer cuts the block, and the next request is the rest: 4096, 3096, down to
  // 96. playState is taken from the loader.
  EXPECT_EQ(renderAsked, (std::vector<int32_t>{4096, 3096, 2096, 1096, 96}));
  EXPECT_EQ(song.playState, 7);
  EXPECT_EQ(song.SendLoaderMessage(LoaderMsgGetPlayState, 0, 0), 7);
}

TEST_F(StreamingLoader, ZeroOrLessEndsTheBlock) {
  renderAnswer = -1;
  // An answer of 0 or less ends the block after one request. An answer larger than asked is
  // clamped to the request.
  song.Render(out.data(), 4096);
  EXPECT_EQ(renderAsked.size(), 1u);
  renderAsked.clear();
  renderAnswer = 0x7FFFFFFF;  // more than asked: clamped
  song.Render(out.data(), 4096);
  EXPECT_EQ(renderAsked, (std::vector<int32_t>{4096}));
  // Both blocks are counted in full, even the one ended early, giving 8192.
  EXPECT_EQ(song.samplesRendered, 8192);
}

TEST_F(StreamingLoader, FadePointsCutTheLoadersPiecesAndNeverAskForZero) {
  song.SetFadeOut(1, 30, 0);
  song.Render(out.data(), 4096);
  // Requests stop at each 1323-frame fade point: three points reach 3969, leaving 127. The later
  // loop checks that no request ever asks for 0 frames.
  EXPECT_EQ(renderAsked, (std::vector<int32_t>{1323, 1323, 1323, 127}));
  EXPECT_EQ(song.Conductor().expression, 252);
  for (int i = 0; i < 100; ++i) song.Render(out.data(), 4096);
  for (int32_t asked : renderAsked) ASSERT_GT(asked, 0);
}

}  // namespace
