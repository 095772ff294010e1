// The frame every tracker reader shares: the loop check, row alignment of
// delays, cuts and slides, tempo changes, order labels and the loop splice,
// and the finishing of the tracks.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"
#include "engine/song/TrackBuilder.h"
#include "loading/ModFixture.h"
#include "loading/TrackerConventions.h"
#include "support/StreamValidator.h"

namespace {

std::string Pending(CTrackBuilder& b) {
  b.Flush();
  return modtest::Describe(b.buffer, size_t(b.length));
}

}  // namespace

TEST(TrackerLoop, OneCheckForEveryReader) {
  struct Case {
    int64_t start, end, length;
    bool valid;
  } cases[] = {
      {0, 10, 10, true},  {0, 11, 10, false}, {5, 5, 10, false}, {6, 5, 10, false},
      {-1, 5, 10, false}, {9, 10, 10, true},  {0, 1, 0, false},  {0, 0x100000000LL, 0x100000000LL, true}};
  for (const Case& c : cases)
    EXPECT_EQ(TrackerLoopValid(c.start, c.end, c.length), c.valid)
        << c.start << " " << c.end << " " << c.length;

  CSample s;
  static const uint8_t data[16] = {};
  s.SetData8(data, 16, 60, 8363, 100, 1);
  EXPECT_TRUE(TrackerSetLoop(&s, 4, 16, LoopForward));
  EXPECT_EQ(s.loopStart, 4);
  EXPECT_EQ(s.loopEnd, 16);
  EXPECT_EQ(s.loopMode, LoopForward);
  EXPECT_FALSE(TrackerSetLoop(&s, 4, 17, LoopPingPong));
  EXPECT_EQ(s.loopMode, LoopNone);
  EXPECT_FALSE(TrackerSetLoop(&s, 4, 16, LoopNone));
}

TEST(TrackerRows, EveryBuilderAdvancesExactlySpeedTicks) {
  CTrackerTracks t(65);
  ASSERT_TRUE(t.Begin(3, 6, 125));
  EXPECT_FALSE(CTrackerTracks(65).Begin(65, 6, 125));
  EXPECT_FALSE(CTrackerTracks(65).Begin(0, 6, 125));

  t.BeginRow();
  t.NoteCut(0, 2);    // cut at tick 2
  t.NoteDelay(1, 2);  // delay 2, then a cut at tick 4
  t.Channel(1).WriteNote(60, 0);
  t.NoteCut(1, 4);
  t.NoteDelay(2, 3);  // delay 3, then a slide over the rest of the row
  int n = t.RowSlideCount(2);
  EXPECT_EQ(n, 3);
  for (int i = 0; i < n; ++i) t.Channel(2).WriteSlideVolume(4, 1);
  t.EndRow();
  EXPECT_EQ(Pending(t.Channel(0)), "w2 cut w4");
  EXPECT_EQ(Pending(t.Channel(1)), "w2 n60 w2 cut w2");
  EXPECT_EQ(Pending(t.Channel(2)), "w3 svol4 w1 svol4 w1 svol4 w1");
  EXPECT_EQ(Pending(t.Conductor()), "w6");
  EXPECT_EQ(t.Ticks(), 6);

  // A cut before the ticks already written is dropped; a delay never
  // reaches past the row.
  t.BeginRow();
  t.NoteDelay(0, 4);
  t.NoteCut(0, 1);
  t.NoteDelay(1, 50);
  t.EndRow();
  EXPECT_EQ(Pending(t.Channel(0)), "w2 cut w4 w6");
  EXPECT_EQ(Pending(t.Channel(1)), "w2 n60 w2 cut w2 w6");
}

TEST(TrackerRows, SpeedZeroIsOne) {
  CTrackerTracks t(65);
  ASSERT_TRUE(t.Begin(1, 0, 0));
  EXPECT_EQ(t.speed, 1);
  EXPECT_EQ(t.tempo, 1);
  t.SetSpeed(-3);
  EXPECT_EQ(t.speed, 1);
}

TEST(TrackerRows, TempoChangeFlushesTheChannelsFirst) {
  CTrackerTracks t(65);
  ASSERT_TRUE(t.Begin(2, 6, 125));
  t.BeginRow();
  t.EndRow();
  t.BeginRow();
  t.tempo = 140;
  t.WriteTempoChange(false);
  t.WriteTempoChange(false);  // written once only
  // The channels' row waits are written before the new tempo...
  EXPECT_EQ(modtest::Describe(t.Channel(0).buffer, size_t(t.Channel(0).length)), "w6");
  // ...the conductor's wait stays pending in front of its tempo events.
  EXPECT_EQ(Pending(t.Conductor()), "w6 tempo140 etempo140");
  EXPECT_EQ(t.lastTempo, 140);
}

TEST(TrackerLoopSplice, LabelsResetAtEveryLoadAndMissingLabelsFallBack) {
  CTrackerTracks t(65);
  // A first song marks orders 0..9.
  ASSERT_TRUE(t.Begin(1, 6, 125));
  for (int o = 0; o < 10; ++o) {
    t.MarkOrder(o);
    t.BeginRow();
    t.Channel(0).WriteNote(40 + o, 0);
    t.EndRow();
  }
  // The second marks 0, 1 and 3 only; a jump to order 2 (never converted)
  // or to 7 (a label of the first song) loops at the nearest earlier
  // marked order of this song.
  struct Case {
    int target;
    const char* track;
  } cases[] = {{2, "n60 w6 ls0 n61 w6 n63 w6"},
               {7, "n60 w6 n61 w6 ls0 n63 w6"},
               {0, "ls0 n60 w6 n61 w6 n63 w6"},
               {3, "n60 w6 n61 w6 ls0 n63 w6"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(t.Begin(1, 6, 125));
    for (int o : {0, 1, 3}) {
      t.MarkOrder(o);
      t.BeginRow();
      t.Channel(0).WriteNote(60 + o, 0);
      t.EndRow();
    }
    t.SpliceLoopStart(c.target);
    EXPECT_EQ(Pending(t.Channel(0)), c.track) << c.target;
  }
}

TEST(TrackerLoopSplice, LabelAtTheEndAppendsBeforeThePendingWait) {
  CTrackerTracks t(65);
  ASSERT_TRUE(t.Begin(1, 6, 125));
  t.MarkOrder(0);
  t.BeginRow();
  t.Channel(0).WriteNote(60, 0);
  t.EndRow();
  t.MarkOrder(1);  // nothing written after this label yet
  t.BeginRow();
  t.EndRow();
  t.SpliceLoopStart(1);
  EXPECT_EQ(Pending(t.Channel(0)), "n60 w6 ls0 w6");
}

TEST(TrackerFinish, TracksEndWithLoopEndAndTwoTrackEnds) {
  auto song = std::make_unique<CSong>();
  song->Create(1, 1, 2, 2, 3, 0);
  CTrackerTracks t(65);
  ASSERT_TRUE(t.Begin(2, 6, 125));
  t.Conductor().WriteTempo(125);
  t.WriteLoopStartAll();
  for (int row = 0; row < 3; ++row) {
    t.BeginRow();
    t.Channel(0).WriteNote(60, 0);
    t.EndRow();
  }
  t.Finish(song.get());
  EXPECT_EQ(song->songLength, 18);
  for (int i = 0; i < 3; ++i) {
    CTrack* r = song->GetTrack(i);
    ASSERT_TRUE(r->finished) << i;
    EXPECT_EQ(r->length, 18) << i;
  }
  EXPECT_EQ(song->Conductor().stream, song->GetTrack(0)->data);
  EXPECT_EQ(song->GetChannel(0)->stream, song->GetTrack(1)->data);
  EXPECT_EQ(song->GetChannel(1)->stream, song->GetTrack(2)->data);
  tolvtest::StreamCheck c = tolvtest::ValidateStream(song->GetTrack(2)->data, 1 << 16);
  ASSERT_TRUE(c.ok) << c.error;
  EXPECT_EQ(modtest::Describe(song->GetTrack(2)->data, c.bytes), "ls0 w18 le end end");
  EXPECT_TRUE(tolvtest::ValidateSongTracks(*song));
}

TEST(TrackerFinish, NoLoopStartNoLoopEnd) {
  auto song = std::make_unique<CSong>();
  song->Create(1, 1, 1, 1, 2, 0);
  CTrackerTracks t(65);
  ASSERT_TRUE(t.Begin(1, 4, 125));
  t.BeginRow();
  t.EndRow();
  t.Finish(song.get());
  tolvtest::StreamCheck c = tolvtest::ValidateStream(song->GetTrack(1)->data, 1 << 16);
  ASSERT_TRUE(c.ok) << c.error;
  EXPECT_EQ(modtest::Describe(song->GetTrack(1)->data, c.bytes), "w4 end end");
}

TEST(StreamValidator, RefusesMalformedStreams) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool ok;
  } cases[] = {
      {{0x3C, 0x90, 0x00, 0x80, 0x80}, true},
      {{0x3C, 0x64, 0x00, 0x80}, true},
      {{0x84, 0x00, 0x00, 0x90, 0x06, 0x84, 0x01, 0x80}, true},
      {{0x84, 0x00, 0x00, 0x90, 0x06, 0x80}, false},              // loop not closed
      {{0x84, 0x01, 0x80}, false},                                // loop end without start
      {{0x92, 0x80, 0x91, 0x00, 0x80}, false},                    // note 0x80
      {{0x3C, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}, false},  // tempo after a note
      {{0x81, 0x04, 0, 0, 0, 0, 0x00, 0x80}, false},              // tempo kind 4
      {{0xFE, 0x00, 0x80}, false},                                // unknown code
      {{0x90, 0x06}, false},                                      // no TrackEnd
      {{0x9C, 0x00}, false},                                      // cut argument
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto r = tolvtest::ValidateStream(cases[i].bytes.data(), cases[i].bytes.size());
    EXPECT_EQ(r.ok, cases[i].ok) << i << " " << r.error;
  }
  uint8_t wait[] = {0x90, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x01, 0x80};
  EXPECT_EQ(tolvtest::ValidateStream(wait, sizeof wait).ticks, 0x10000000);
}
