// The MDX driver's replies parsed from byte buffers (the token table and
// hostile replies), and the mirror of a parsed status into a real song's
// live device, read back from the song's own fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CSoundDevice.h"
#include "engine/sequencer/Channel.h"
#include "engine/sequencer/Voice.h"
#include "engine/song/Song.h"
#include "plugins/loaders/opmbridge/DriverMirror.h"
#include "plugins/loaders/opmbridge/DriverReply.h"

namespace {

using Words = std::vector<int32_t>;

// Lays the words out as raw bytes in host order, four per word. The guard skips memcpy for no
// words, so an empty list gives an empty buffer, which the "empty" case expects not to fit.
std::vector<uint8_t> Bytes(const Words& words) {
  std::vector<uint8_t> b(words.size() * 4);
  if (!words.empty()) std::memcpy(b.data(), words.data(), b.size());
  return b;
}

void Append(Words& to, const Words& more) { to.insert(to.end(), more.begin(), more.end()); }

// A status token with result 0, a status block of statusSize bytes and
// count records of recordSize bytes, record i holding note 40 + i.
Words StatusReply(int32_t status, int32_t count, int32_t statusSize = 56, int32_t recordSize = 144) {
  // The status block starts at w[3], so its first three words are its own size, the record size
  // and the count, and `at` is the offset inside the block. The status word sits at offset 28, and
  // a block of 12 bytes has none. Each record starts with its note at offset 0 and has the FM kind
  // at offset 128, so records shorter than 132 bytes carry no kind.
  Words w = {DriverTokenStatus, 0, 0, statusSize, recordSize, count};
  for (int32_t at = 12; at < statusSize; at += 4) w.push_back(at == 28 ? status : 0);
  for (int32_t i = 0; i < count; ++i) {
    w.push_back(40 + i);
    for (int32_t at = 4; at < recordSize; at += 4) w.push_back(at == 128 ? MdxChannelFm : 0);
  }
  return w;
}

// The table is cleared first, so any field the parser leaves alone reads as zero in the checks.
DriverStatusTable Parsed(const Words& words, bool& fits) {
  DriverStatusTable t;
  ClearStatusTable(t);
  const std::vector<uint8_t> b = Bytes(words);
  fits = ParseDriverReply(b.data(), b.size(), t);
  return t;
}

// Each case leaves channelCount at 0, since no status block is read. The cases show how wide each
// token is: 0 ends the reply; 6 takes one more word; 8 takes one word, and a second one when that
// word is 0; 7 is the status token; every other value, negative ones too, stands alone. A reply
// fits only if its end token is reached inside the buffer.
TEST(DriverReply, TokensWithoutStatusAreSkipped) {
  struct Case {
    const char* name;
    Words words;
    bool fits;
  };
  const std::vector<Case> cases = {
      {"end alone", {0}, true},
      {"tokens that stand alone", {1, 2, 3, 4, 5, 9, 100, 0x7FFFFFFF, 0}, true},
      {"negative tokens stand alone", {-1, -7, int32_t(0x80000000), 0}, true},
      {"6 takes one word", {6, 0, 0}, true},
      {"8 with a word", {8, 5, 0}, true},
      {"8 with 0 takes one more", {8, 0, 0, 0}, true},
      {"status with a failed result", {7, 0, 3, 0}, true},
      {"empty", {}, false},
      {"no end token", {1, 2, 3}, false},
      {"6 cut off", {6}, false},
      {"8 with 0 cut off", {8, 0}, false},
      {"8 cut off", {8}, false},
      {"status token cut off", {7, 0}, false},
  };
  for (const Case& c : cases) {
    bool fits;
    const DriverStatusTable t = Parsed(c.words, fits);
    EXPECT_EQ(fits, c.fits) << c.name;
    EXPECT_EQ(t.channelCount, 0) << c.name;
  }
  // A null buffer of size 0 does not fit, and it is not read.
  DriverStatusTable t;
  EXPECT_FALSE(ParseDriverReply(nullptr, 0, t));
}

TEST(DriverReply, StatusReplyFillsTheTable) {
  // These tokens are skipped before the status reply: 6 takes 11, 8 with 0 takes 0 and 12, and 3
  // stands alone.
  Words w = {6, 11, 8, 0, 12, 3};
  Append(w, StatusReply(2, 3));
  w.push_back(0);
  bool fits;
  const DriverStatusTable t = Parsed(w, fits);
  ASSERT_TRUE(fits);
  EXPECT_EQ(t.status.size, 56);
  EXPECT_EQ(t.status.status, 2);
  EXPECT_EQ(t.channelCount, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t.channels[i].note, 40 + i);
    EXPECT_EQ(t.channels[i].kind, MdxChannelFm);
  }
  // Records past the count stay cleared.
  EXPECT_EQ(t.channels[3].note, 0);
}

TEST(DriverReply, BlockAndRecordSizesStepTheWalk) {
  // A status block of 12 bytes has no status word; 8-byte records keep the
  // note and the key code only; 200-byte records are copied 144 bytes.
  bool fits;
  // The walk must step 8 bytes per record. Record 1's note, 41, sits 8 bytes after record 0's
  // note.
  Words small = StatusReply(5, 2, 12, 8);
  small.push_back(0);
  DriverStatusTable t = Parsed(small, fits);
  ASSERT_TRUE(fits);
  EXPECT_EQ(t.status.status, 0);
  EXPECT_EQ(t.channelCount, 2);
  EXPECT_EQ(t.channels[1].note, 41);
  EXPECT_EQ(t.channels[1].kind, 0);

  // With 200-byte records, record 1 starts 200 bytes in. A walk that stepped by the 144 bytes it
  // copies would land in record 0's zero words and read note 0, not 41.
  Words large = StatusReply(1, 2, 100, 200);
  large.push_back(0);
  t = Parsed(large, fits);
  ASSERT_TRUE(fits);
  EXPECT_EQ(t.status.status, 1);
  EXPECT_EQ(t.channels[1].note, 41);
  EXPECT_EQ(t.channels[1].kind, MdxChannelFm);
}

// Twenty records are walked, so the end token after them is still found, but only the first 16 are
// kept. Record 15 holds 40 + 15 = 55.
TEST(DriverReply, MoreThanSixteenRecordsArePassedOver) {
  Words w = StatusReply(0, 20);
  Append(w, {0});
  bool fits;
  const DriverStatusTable t = Parsed(w, fits);
  ASSERT_TRUE(fits);
  EXPECT_EQ(t.channelCount, 16);
  EXPECT_EQ(t.channels[15].note, 55);
}

TEST(DriverReply, HostileRepliesAreDropped) {
  struct Case {
    const char* name;
    Words words;
  };
  // Copies the good reply, overwrites one word and appends the end token. Index 3 is the status
  // size, 4 the record size and 5 the count.
  auto with = [](Words w, size_t at, int32_t v) {
    w[at] = v;
    w.push_back(0);
    return w;
  };
  Words ok = StatusReply(2, 2);
  const std::vector<Case> cases = {
      {"status size -1", with(ok, 3, -1)},
      {"status size 0", with(ok, 3, 0)},
      {"status size below its three words", with(ok, 3, 8)},
      {"status size past the block", with(ok, 3, 1 << 20)},
      {"status size huge", with(ok, 3, 0x7FFFFFFF)},
      {"record size -1", with(ok, 4, -1)},
      {"record size 0", with(ok, 4, 0)},
      {"record size past the block", with(ok, 4, 4096)},
      {"count -1", with(ok, 5, -1)},
      {"count 1000", with(ok, 5, 1000)},
      {"count times size overflows", with(with(ok, 4, 0x7FFFFFFF), 5, 0x7FFFFFFF)},
      {"no end token", ok},
      {"status block cut off", {7, 0, 0, 56, 144}},
  };
  // The same table first takes a good reply and then the hostile one. The byte compare shows that
  // a refused reply leaves no partial writes behind.
  for (const Case& c : cases) {
    DriverStatusTable t;
    ClearStatusTable(t);
    Words good = StatusReply(7, 1);
    good.push_back(0);
    std::vector<uint8_t> b = Bytes(good);
    ASSERT_TRUE(ParseDriverReply(b.data(), b.size(), t));
    const DriverStatusTable before = t;
    b = Bytes(c.words);
    EXPECT_FALSE(ParseDriverReply(b.data(), b.size(), t)) << c.name;
    EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0) << c.name << ": the last copy stays";
  }
}

// The second reply replaces the first one whole. channels[1].note reads 0, not the first reply's
// 41, so the table is reset and not merged.
TEST(DriverReply, TheLastStatusReplyWins) {
  Words w = StatusReply(1, 3);
  Append(w, StatusReply(4, 1));
  w.push_back(0);
  bool fits;
  const DriverStatusTable t = Parsed(w, fits);
  ASSERT_TRUE(fits);
  EXPECT_EQ(t.status.status, 4);
  EXPECT_EQ(t.channelCount, 1);
  EXPECT_EQ(t.channels[1].note, 0);
}

TEST(DriverMirror, PitchOffsetAndLevel) {
  // Key code 0x40 with note 48 and fine 0 gives offset 0. Note 59 with fine 32 lies 1002 above
  // note 60 with fine 0 at the same key code.
  EXPECT_EQ(OpmPitchOffset(0x4E, 60, 0), -682);
  EXPECT_EQ(OpmPitchOffset(0x4E, 59, 32), 320);
  EXPECT_EQ(OpmPitchOffset(0x40, 48, 0), 0);
  // Values no driver sends stay within 32 bits.
  EXPECT_EQ(OpmPitchOffset(INT32_MAX, INT32_MIN, INT32_MAX), INT32_MAX);
  EXPECT_EQ(OpmPitchOffset(INT32_MIN, INT32_MAX, INT32_MIN), INT32_MIN);
  MdxDriverChannel r = {};
  r.kind = MdxChannelPcm;
  r.pcmVolume = 15;
  // The PCM level is 255 at 15 and saturates at 255 above it. Negative volumes give 0.
  EXPECT_EQ(MirrorLevel(r), 255);
  r.pcmVolume = INT32_MAX;
  EXPECT_EQ(MirrorLevel(r), 255);
  r.pcmVolume = -3;
  EXPECT_EQ(MirrorLevel(r), 0);
  r.kind = MdxChannelFm;
  r.fmLevel = 20;
  // FM level 20 gives 160 and saturates at 255. A kind that is neither FM nor PCM gives 0.
  EXPECT_EQ(MirrorLevel(r), 160);
  r.fmLevel = INT32_MAX;
  EXPECT_EQ(MirrorLevel(r), 255);
  r.kind = 3;
  EXPECT_EQ(MirrorLevel(r), 0);
}

// SetUp shapes the song's live device as the driver song and builds three records. Record 0 is an
// FM note keyed on with counter 1. Record 1 is a PCM note with fine tuning, a negative pan and
// counter 5. Record 2 is an FM channel that is keyed off. `memory` carries the last counters seen
// between mirror calls.
class MirrorSong : public testing::Test {
 protected:
  void SetUp() override {
    SetupOpmDevice(song.liveDevice);
    ClearStatusTable(table);
    table.channelCount = 3;
    MdxDriverChannel& fm = table.channels[0];
    fm.kind = MdxChannelFm;
    fm.fmLevel = 20;
    fm.note = 60;
    fm.keyCode = 0x4E;
    fm.keyOn = 1;
    fm.keyOnCounter = 1;
    fm.tone = 7;
    fm.frequency = 1000;
    fm.voicePan = 500;
    fm.channelWait = 96;
    MdxDriverChannel& pcm = table.channels[1];
    pcm.kind = MdxChannelPcm;
    pcm.pcmVolume = 15;
    pcm.note = 59;
    pcm.keyCode = 0x4E;
    pcm.fine = 32;
    pcm.keyOn = 1;
    pcm.keyOnCounter = 5;
    pcm.voicePan = -500;
    MdxDriverChannel& off = table.channels[2];
    off.kind = MdxChannelFm;
    off.fmLevel = 10;
    off.keyOn = 0;
  }
  // Voice 0 of the channel. Tests assert that it is non-null before reading it.
  CVoice* Voice(int ch) { return song.GetChannel(ch)->GetVoice(0); }
  CSong song;
  DriverStatusTable table;
  MirrorMemory memory;
};

TEST_F(MirrorSong, SetUpAsTheDriverSong) {
  EXPECT_EQ(song.channelCount, 16);
  EXPECT_EQ(song.channelsSuspended, 1);
  for (int ch = 0; ch < 16; ++ch) EXPECT_EQ(song.GetChannel(ch)->voiceLimit, 1);
  ASSERT_NE(song.liveDevice->GetChannel(0), nullptr);
}

// Pans of 500 and -500 clamp to 127 and -128. The peak is the voice level times 524288, so 160 *
// 524288 for FM level 20. The counters are stored in `memory` for the next call to compare with.
TEST_F(MirrorSong, ChannelsAndVoicesTakeTheDriverState) {
  MirrorDriverState(song.liveDevice, table, memory);
  CChannel* fm = song.GetChannel(0);
  EXPECT_EQ(fm->volume, 255);  // SetVolume 320, clamped by the device
  ASSERT_NE(Voice(0), nullptr);
  EXPECT_EQ(Voice(0)->note, 60);
  EXPECT_EQ(Voice(0)->outVolume, 160);
  EXPECT_EQ(Voice(0)->outPitch, -682);
  EXPECT_EQ(Voice(0)->outPan, 127);
  EXPECT_EQ(fm->peak, 160 * 524288);
  EXPECT_EQ(fm->pitch, 4251);  // 1000 x 4.2511..., truncated
  EXPECT_EQ(fm->Template().program, 7);
  EXPECT_EQ(fm->wait, 96);

  CChannel* pcm = song.GetChannel(1);
  EXPECT_EQ(pcm->volume, 255);
  ASSERT_NE(Voice(1), nullptr);
  EXPECT_EQ(Voice(1)->outVolume, 255);
  EXPECT_EQ(Voice(1)->outPitch, 320);
  EXPECT_EQ(Voice(1)->outPan, -128);
  EXPECT_EQ(pcm->peak, 255 * 524288);
  EXPECT_EQ(memory.keyOnCounter[0], 1);
  EXPECT_EQ(memory.keyOnCounter[1], 5);
  EXPECT_EQ(song.GetChannel(2)->volume, 160);  // FM 10: SetVolume 160
}

// A key-on follows a changed counter, not the keyOn flag. With counter 1 seen twice, the voice
// keeps note 60, and the peak reads 0 because only a key-on sets it. Counter 2 keys note 64 on and
// sets the peak again.
TEST_F(MirrorSong, UnchangedCounterKeysNothingOn) {
  MirrorDriverState(song.liveDevice, table, memory);
  table.channels[0].note = 64;  // a new key-on would take this note
  MirrorDriverState(song.liveDevice, table, memory);
  ASSERT_NE(Voice(0), nullptr);
  EXPECT_EQ(Voice(0)->note, 60);
  EXPECT_EQ(song.GetChannel(0)->peak, 0);
  table.channels[0].keyOnCounter = 2;
  MirrorDriverState(song.liveDevice, table, memory);
  EXPECT_EQ(Voice(0)->note, 64);
  EXPECT_EQ(song.GetChannel(0)->peak, 160 * 524288);
}

// Only record 0 is mirrored. Volume and peak saturate at 255, frequency INT32_MIN stays INT32_MIN
// through the pitch scaling, and a negative wait becomes 0. Note 300 starts no voice, yet counter
// 9 is still stored.
TEST_F(MirrorSong, HugeValuesAreClamped) {
  MdxDriverChannel& r = table.channels[0];
  r.fmLevel = INT32_MAX;
  r.frequency = INT32_MIN;
  r.keyCode = INT32_MAX;
  r.note = 300;  // no key-on outside 0..127
  r.fine = INT32_MAX;
  r.voicePan = INT32_MIN;
  r.tone = INT32_MAX;
  r.channelWait = -5;
  r.channelStream = -1;
  r.keyOnCounter = 9;
  table.channelCount = 1;
  MirrorDriverState(song.liveDevice, table, memory);
  CChannel* ch = song.GetChannel(0);
  EXPECT_EQ(ch->volume, 255);
  EXPECT_EQ(ch->pitch, INT32_MIN);
  EXPECT_EQ(ch->wait, 0);
  EXPECT_EQ(ch->peak, 255 * 524288);
  EXPECT_EQ(song.GetChannel(0)->voiceCount, 0);
  EXPECT_EQ(memory.keyOnCounter[0], 9);
}

// Three calls that must not crash: a count of 40 is stopped at the 16 records, a null device is
// ignored, and on the smaller song the channel the device refuses is passed over. Channel 0 still
// takes its level.
TEST_F(MirrorSong, OnlyTheTableCountAndTheSongsChannels) {
  table.channelCount = 40;  // never past the 16 records
  MirrorDriverState(song.liveDevice, table, memory);
  table.channelCount = 1;
  MirrorDriverState(nullptr, table, memory);
  CSong small;
  small.liveDevice->CreateSong(0, 0, 4, 2, 2, 0);
  table.channelCount = 3;  // channel 2 is a bad channel: the device refuses
  MirrorDriverState(small.liveDevice, table, memory);
  EXPECT_EQ(small.GetChannel(0)->volume, 255);
}

}  // namespace
