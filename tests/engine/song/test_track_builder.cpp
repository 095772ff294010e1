// The bytes every write operation of the track builder produces.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SpineFixtures.h"
#include "engine/song/TrackBuilder.h"

namespace {

using spinetest::BuilderBytes;
using spinetest::Bytes;
// Given as an amount, kRepeat makes a slide repeat the amount of the previous slide of its kind.
constexpr int R = CTrackBuilder::kRepeat;

// One table row: name becomes the test name, write drives a fresh builder, and bytes is the whole
// buffer expected afterwards.
struct WriteCase {
  const char* name;
  std::function<void(CTrackBuilder&)> write;
  Bytes bytes;
};

class BuilderWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(BuilderWrites, Bytes) {
  CTrackBuilder b;
  GetParam().write(b);
  EXPECT_EQ(BuilderBytes(b), GetParam().bytes);
}

// Integers go out little-endian, so 0x01020304 is 04 03 02 01 and 2500 is C4 09. Counts are
// variable-length with the top bit marking more to come: 480 is 0x83 0x60 (3*128+96), 200 is 0x81
// 0x48 and 144 is 0x81 0x10.
const WriteCase kWrites[] = {
    {"Tempo", [](CTrackBuilder& b) { b.WriteTempo(0x01020304); }, {0x81, 0x00, 0x04, 0x03, 0x02, 0x01, 0x00}},
    {"TempoBase", [](CTrackBuilder& b) { b.WriteTempoBase(2500); }, {0x81, 0x01, 0xC4, 0x09, 0, 0, 0x00}},
    {"EnvelopeTempo", [](CTrackBuilder& b) { b.WriteEnvelopeTempo(8); }, {0x81, 0x02, 8, 0, 0, 0, 0x00}},
    {"EnvelopeBase",
     [](CTrackBuilder& b) { b.WriteEnvelopeBase(-1); },
     {0x81, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
    {"MidiTempo", [](CTrackBuilder& b) { b.WriteMidiTempo(500); }, {0x81, 0x01, 0xF4, 0x01, 0, 0, 0x00}},
    {"TrackEnd", [](CTrackBuilder& b) { b.WriteTrackEnd(); }, {0x80}},
    {"LoopStartEndless", [](CTrackBuilder& b) { b.WriteLoopStart(0); }, {0x84, 0x00, 0x00}},
    {"LoopStartCount", [](CTrackBuilder& b) { b.WriteLoopStart(0x90); }, {0x84, 0x00, 0x81, 0x10}},
    {"LoopEnd", [](CTrackBuilder& b) { b.WriteLoopEnd(); }, {0x84, 0x01}},
    {"WaitThenNote",
     [](CTrackBuilder& b) {
       // The wait stays pending and is written just before the next event, as 0x90 and the count
       // 100 (0x64).
       b.AddWait(100);
       b.WriteNote(60, 0);
     },
     {0x90, 0x64, 0x3C, 0x90, 0x00}},
    {"NoteWithDelta", [](CTrackBuilder& b) { b.WriteNote(60, 480); }, {0x3C, 0x90, 0x83, 0x60}},
    {"NoteOutOfRange",
     [](CTrackBuilder& b) {
       // Notes outside 0..127 write nothing.
       b.WriteNote(128, 0);
       b.WriteNote(-1, 0);
     },
     {}},
    {"HugeWait",
     [](CTrackBuilder& b) {
       // 0x10000000 is beyond the largest four-byte count, 0x0FFFFFFF, so the wait is split into
       // that count plus a second wait of 1.
       b.AddWait(0x10000000);
       b.WriteTrackEnd();
     },
     {0x90, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x01, 0x80}},
    {"NegativeWaitDropped",
     [](CTrackBuilder& b) {
       // A negative wait is dropped, leaving only the end byte.
       b.AddWait(-5);
       b.WriteTrackEnd();
     },
     {0x80}},
    {"KeyOn", [](CTrackBuilder& b) { b.WriteKeyOn(60, 100, 2); }, {0x3C, 0x64, 0x02}},
    {"KeyOnVelocityZeroIsKeyOff", [](CTrackBuilder& b) { b.WriteKeyOn(60, 0, 1); }, {0x92, 0x3C, 0x91, 0x01}},
    // Notes and velocities never leave 0..127: the reader would take them as opcodes.
    {"KeyOnVelocityClamped", [](CTrackBuilder& b) { b.WriteKeyOn(60, 200, 0); }, {0x3C, 0x7F, 0x00}},
    {"KeyOnNoteOutOfRange",
     [](CTrackBuilder& b) {
       b.WriteKeyOn(128, 100, 0);
       b.WriteKeyOn(-3, 100, 0);
     },
     {}},
    {"KeyOnPortamento",
     [](CTrackBuilder& b) {
       // The portamento note serves only the next key-on: 60 slides from a select of 55, while 62
       // is written plainly.
       b.SetPortamentoNote(55);
       b.WriteKeyOn(60, 100, 0);
       b.WriteKeyOn(62, 90, 0);
     },
     {0x92, 55, 0x93, 60, 0x00, 62, 90, 0x00}},
    {"NoteKeyOff", [](CTrackBuilder& b) { b.WriteNoteKeyOff(60, 3); }, {0x92, 0x3C, 0x91, 0x03}},
    {"KeyOffAll", [](CTrackBuilder& b) { b.WriteKeyOff(-1, 0); }, {0x91, 0x00}},
    {"KeyOffNote", [](CTrackBuilder& b) { b.WriteKeyOff(61, 0); }, {0x92, 61, 0x91, 0x00}},
    {"KeyOffNoteOutOfRange", [](CTrackBuilder& b) { b.WriteKeyOff(300, 0); }, {}},
    {"NoteCutAll", [](CTrackBuilder& b) { b.WriteNoteCut(-1, 0); }, {0x9E, 0x00}},
    {"NoteCutNote", [](CTrackBuilder& b) { b.WriteNoteCut(10, 1); }, {0x92, 10, 0x9E, 0x01}},
    {"ReleaseAll", [](CTrackBuilder& b) { b.WriteRelease(-1, 0); }, {0xA3, 0x00}},
    {"ReleaseNote", [](CTrackBuilder& b) { b.WriteRelease(10, 0); }, {0x92, 10, 0xA3, 0x00}},
    {"SlideNoteFirstVoice", [](CTrackBuilder& b) { b.WriteSlideNote(64, 0, -1, 1); }, {0x9F, 0x93, 64, 0x01}},
    {"SlideNoteFrom",
     [](CTrackBuilder& b) { b.WriteTonePortamento(64, 9, 60, 0); },
     {0x92, 60, 0x93, 64, 0x00}},
    {"SlideNoteOutOfRange",
     [](CTrackBuilder& b) {
       // An out-of-range target or from-note drops the whole write.
       b.WriteSlideNote(128, 0, -1, 0);
       b.WriteSlideNote(60, 0, 128, 0);
     },
     {}},
    {"SelectLastNote",
     [](CTrackBuilder& b) {
       // SelectNote(-1) selects the last note written, here 0; before any note it writes nothing.
       b.WriteNote(0, 0);
       b.SelectNote(-1);
     },
     {0x00, 0x90, 0x00, 0x92, 0x00}},
    {"SelectNoNoteYet", [](CTrackBuilder& b) { b.SelectNote(-1); }, {}},
    {"SampleOffsetNoNote", [](CTrackBuilder& b) { b.WriteSampleOffset(0x1234, 0); }, {}},
    {"SampleOffset",
     [](CTrackBuilder& b) {
       // The offset needs a note: it selects the last one, 60, then writes the offset as a
       // little-endian word and its delta.
       b.WriteNote(60, 0);
       b.WriteSampleOffset(0x1234, 0);
     },
     {0x3C, 0x90, 0x00, 0x92, 0x3C, 0x9C, 0x34, 0x12, 0x00}},
    {"Instrument", [](CTrackBuilder& b) { b.WriteInstrument(5, 0); }, {0xA8, 5, 0x00}},
    {"Volume",
     [](CTrackBuilder& b) {
       // Volume is clamped to 0..255: 300 becomes 0xFF and -4 becomes 0.
       b.WriteVolume(300, 0);
       b.WriteVolume(-4, 0);
     },
     {0xA0, 0xFF, 0x00, 0xA0, 0x00, 0x00}},
    {"VolumeByte", [](CTrackBuilder& b) { b.WriteVolumeByte(0x1FF, 0); }, {0xA0, 0xFF, 0x00}},
    {"Expression", [](CTrackBuilder& b) { b.WriteExpression(128, 0); }, {0xA2, 0x80, 0x00}},
    {"SlideVolumeClamped", [](CTrackBuilder& b) { b.WriteSlideVolume(-300, 0); }, {0xA1, 0x80, 0x00}},
    {"SlideVolumeDownRepeats",
     [](CTrackBuilder& b) {
       // R repeats the last volume slide, -4, whether it is given to the down form or the signed
       // one.
       b.WriteSlideVolumeDown(4, 0);
       b.WriteSlideVolumeDown(R, 0);
       b.WriteSlideVolume(R, 0);
     },
     {0xA1, 0xFC, 0x00, 0xA1, 0xFC, 0x00, 0xA1, 0xFC, 0x00}},
    {"SlideVolumeUpRepeats",
     [](CTrackBuilder& b) {
       // The repeat takes the amount 3 from the previous slide but keeps its own delta, 1.
       b.WriteSlideVolumeUp(3, 0);
       b.WriteSlideVolumeUp(R, 1);
     },
     {0xA1, 0x03, 0x00, 0xA1, 0x03, 0x01}},
    {"Pan",
     [](CTrackBuilder& b) {
       // Pan is clamped to -128..127, so -200 goes out as 0x80.
       b.WritePan(-200, 0);
       b.WritePan(127, 0);
     },
     {0xAC, 0x80, 0x00, 0xAC, 0x7F, 0x00}},
    {"SlidePanNotClamped", [](CTrackBuilder& b) { b.WriteSlidePan(-300, 0); }, {0xAD, 0xD4, 0x00}},
    {"SlidePanDownRepeats",
     [](CTrackBuilder& b) {
       // A volume slide of -300 is clamped to 0x80, but a pan slide of -300 keeps only its low
       // byte, 0xD4.
       b.WriteSlidePanDown(4, 0);
       b.WriteSlidePanDown(R, 0);
       b.WriteSlidePan(R, 0);
     },
     {0xAD, 0xFC, 0x00, 0xAD, 0xFC, 0x00, 0xAD, 0xFC, 0x00}},
    {"PitchSkipsRepeats",
     [](CTrackBuilder& b) {
       // The builder remembers the pitch, so setting 0 at 0, and 80 after 100 and a -20 slide,
       // write nothing.
       b.WritePitch(0, 0);
       b.WritePitch(100, 0);
       b.WriteSlidePitch(-20, 0);
       b.WritePitch(80, 0);
     },
     {0x94, 100, 0x00, 0x00, 0x96, 0xEC, 0xFF, 0x00}},
    {"SetEffect", [](CTrackBuilder& b) { b.WriteSetEffect(1, 31, 0); }, {0xE0, 1, 31, 0x00}},
    {"EffectParam",
     [](CTrackBuilder& b) { b.WriteEffectParam(2, 1, 5512, 0); },
     {0xE1, 2, 1, 0x88, 0x15, 0, 0, 0x00}},
    {"Polyphony", [](CTrackBuilder& b) { b.WritePolyphony(200, 0); }, {0xC0, 0x81, 0x48, 0x00}},
    {"AttachmentControl", [](CTrackBuilder& b) { b.WriteAttachmentControl(7, 9, 0); }, {0xC8, 7, 9, 0x00}},
    {"NewNoteActionOn", [](CTrackBuilder& b) { b.SetNewNoteAction(1); }, {0xC0, 0x10, 0x00}},
    {"NewNoteActionOff",
     [](CTrackBuilder& b) {
       // Going back to action 0 first writes the bytes of a cut of all notes, then the 0xC0
       // command with 0x01 in place of 0x10.
       b.SetNewNoteAction(1);
       b.SetNewNoteAction(0);
     },
     {0xC0, 0x10, 0x00, 0x9E, 0x00, 0xC0, 0x01, 0x00}},
    {"NewNoteActionBetweenPolyphonic",
     [](CTrackBuilder& b) {
       // Going from 2 to 3 adds nothing; only the first call's bytes appear.
       b.SetNewNoteAction(2);
       b.SetNewNoteAction(3);
     },
     {0xC0, 0x10, 0x00}},
    {"NewNoteCut", [](CTrackBuilder& b) { b.WriteNewNote(60, 0); }, {0x9E, 0x00, 0x3C, 0x90, 0x00}},
    {"NewNoteContinue",
     [](CTrackBuilder& b) {
       // Setting the field directly writes nothing itself. It only picks what WriteNewNote puts
       // before the note: nothing for 1, a key-off of all for 2, a release of all for 3, and a cut
       // of all by default.
       b.newNoteAction = 1;
       b.WriteNewNote(60, 0);
     },
     {0x3C, 0x90, 0x00}},
    {"NewNoteOff",
     [](CTrackBuilder& b) {
       b.newNoteAction = 2;
       b.WriteNewNote(60, 0);
     },
     {0x91, 0x00, 0x3C, 0x90, 0x00}},
    {"NewNoteFade",
     [](CTrackBuilder& b) {
       b.newNoteAction = 3;
       b.WriteNewNote(60, 0);
     },
     {0xA3, 0x00, 0x3C, 0x90, 0x00}},
    {"PutCommandFlushesPutByteNot",
     [](CTrackBuilder& b) {
       // PutByte leaves the pending wait alone, while PutCommand writes it first, so the wait
       // lands between 0xAA and 0xBB.
       b.AddWait(2);
       b.PutByte(0xAA);
       b.PutCommand(0xBB);
     },
     {0xAA, 0x90, 0x02, 0xBB}},
    {"PutWordIntVarLen",
     [](CTrackBuilder& b) {
       // -2 goes out as four bytes FE FF FF FF, and 0x3FFF as 0xFF 0x7F, that is 127*128+127.
       b.PutWord(0x1234);
       b.PutInt(-2);
       b.PutVarLen(0x3FFF);
     },
     {0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
};

INSTANTIATE_TEST_SUITE_P(Table, BuilderWrites, ::testing::ValuesIn(kWrites),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(TrackBuilder, RemembersNotesPitchAndPrograms) {
  CTrackBuilder b;
  int used[256] = {};
  // Only entry 7 is checked; 300 lies outside the table's 256 entries.
  b.SetProgramsUsed(reinterpret_cast<int32_t*>(used));
  b.WriteInstrumentUsed(7, 0);
  b.WriteInstrumentUsed(300, 0);  // no table entry outside 0..255
  EXPECT_EQ(used[7], 1);
  b.WriteInstrument(9, 0);
  EXPECT_EQ(b.lastInstrument, 9);
  b.WriteNote(61, 0);
  EXPECT_EQ(b.lastNote, 61);
  b.WritePitch(100, 0);
  b.WriteSlidePitch(-20, 0);
  EXPECT_EQ(b.pitch, 80);
  // Wait and AddWait both add to the pending wait and the total, 5+7 = 12, and Flush clears the
  // pending part.
  b.AddWait(5);
  b.Wait(7);
  EXPECT_EQ(b.totalTicks, 12);
  EXPECT_EQ(b.pendingWait, 12);
  b.Flush();
  EXPECT_EQ(b.pendingWait, 0);
}

TEST(TrackBuilder, ResetKeepsBufferAndLabels) {
  CTrackBuilder b;
  EXPECT_EQ(b.GetLabel(0), -1);
  b.WriteNote(60, 0);
  // A label records the buffer length when marked: the note took 3 bytes, so label 3 reads 3.
  // Label 256 is ignored, and an unset label reads -1.
  b.MarkLabel(3);
  b.MarkLabel(256);  // ignored
  EXPECT_EQ(b.GetLabel(3), 3);
  EXPECT_EQ(b.GetLabel(-1), -1);
  b.SetPortamento(10);
  EXPECT_EQ(b.portamentoSwitch, 1);
  b.SetPortamento(64);
  EXPECT_EQ(b.portamentoSwitch, -1);
  // Reset empties the buffer but keeps it allocated and keeps the labels; the remembered notes and
  // reserved1 go back to -1.
  b.Reset();
  EXPECT_EQ(b.length, 0);
  EXPECT_NE(b.buffer, nullptr);
  EXPECT_EQ(b.GetLabel(3), 3);
  EXPECT_EQ(b.lastNote, -1);
  EXPECT_EQ(b.portamentoNote, -1);
  EXPECT_EQ(b.reserved1, -1);
}

TEST(TrackBuilder, InsertAndInsertStream) {
  CTrackBuilder b;
  b.WriteNote(60, 1);
  b.WriteTrackEnd();
  const uint8_t loop[] = {0x84, 0x00, 0x00};
  // Insert at the buffer's end or before its start leaves the bytes unchanged.
  b.Insert(b.length, loop, 3);  // at the end: ignored
  b.Insert(-1, loop, 3);
  EXPECT_EQ(BuilderBytes(b), (Bytes{0x3C, 0x90, 0x01, 0x80}));
  CTrackBuilder start;
  start.WriteLoopStart(0);
  b.InsertStream(0, start);
  EXPECT_EQ(BuilderBytes(b), (Bytes{0x84, 0x00, 0x00, 0x3C, 0x90, 0x01, 0x80}));
  // A null source opens a 2-byte gap: the length goes from 7 to 9 and the end byte moves from 6 to
  // 8.
  b.Insert(3, nullptr, 2);  // a gap
  EXPECT_EQ(b.length, 9);
  EXPECT_EQ(b.buffer[8], 0x80);
  b.InsertStream(0, b);  // itself
  EXPECT_EQ(b.length, 18);
}

TEST(TrackBuilder, GrowsAndHandsOver) {
  CTrackBuilder b;
  // Each volume write is three bytes, so 1000 of them make 3000, growing the buffer past its
  // start.
  for (int i = 0; i < 1000; ++i) b.WriteVolume(i & 0xFF, 1);
  EXPECT_EQ(b.length, 1000 * 3);
  EXPECT_GE(b.capacity, b.length);
  b.WriteTrackEnd();
  // The wait after the end byte stays pending and is left out of the 3001 data bytes. The track's
  // length counts just these 3 ticks.
  b.AddWait(3);
  CTrack track;
  // FinishFrom takes over the buffer, leaving the builder empty but with its tick total and
  // pending wait.
  track.FinishFrom(b);
  EXPECT_EQ(track.finished, 1);
  EXPECT_EQ(track.dataBytes, 3001);
  EXPECT_EQ(track.length, 3);  // deltas given with events are not counted
  EXPECT_EQ(track.data[3000], 0x80);
  EXPECT_EQ(b.buffer, nullptr);
  EXPECT_EQ(b.length, 0);
  EXPECT_EQ(b.totalTicks, 3);  // kept until Reset
  EXPECT_TRUE(track.Contains(track.data + 3000));
  EXPECT_FALSE(track.Contains(track.data + 3001));
  // The pending 3 ticks survive the hand-over and go out ahead of the new end byte.
  b.WriteTrackEnd();  // a builder without a buffer starts a new one
  EXPECT_EQ(BuilderBytes(b), (Bytes{0x90, 0x03, 0x80}));
}

}  // namespace
