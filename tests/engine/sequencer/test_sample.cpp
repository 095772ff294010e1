// Sample data setters, guard frames, loop checks and the per-key step tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/sequencer/Sample.h"

namespace {

// Reads frame index of a 16-bit sample as a little-endian word: the low byte first, then the high
// byte shifted up 8 bits. For example, bytes 0xFF, 0x7F read as 0x7FFF.
int16_t Word(const CSample& s, int index) {
  return static_cast<int16_t>(s.data[2 * index] | s.data[2 * index + 1] << 8);
}

// Sets only the pitch fields and then calls BuildPitchTable, so steps reflects exactly these
// inputs. BuildPitchTable may rewrite baseNote and fineTune, as the fold tests below show.
CSample Pitched(int mode, int rate, int baseNote, int fineTune) {
  CSample s;
  s.pitchMode = static_cast<int16_t>(mode);
  s.rate = rate;
  s.baseNote = static_cast<int16_t>(baseNote);
  s.fineTune = fineTune;
  s.BuildPitchTable();
  return s;
}

// One expected table entry. step is the value of steps[key], which the tests read as 16.16 fixed
// point: step / 65536 × 44100 is the rate the key plays at.
struct StepCase {
  const char* what;
  int mode, rate, baseNote, fineTune, key;
  int32_t step;
};

// Linear mode doubles per octave: key 72 gives 2 × 65536 and key 48 gives half. The s3m rows at
// base 37 play the sample's own rate at key 48: 8363 / 44100 × 65536 ≈ 12427.6, stored as 12427. A
// mod fine tune of -85 × finetune picks a row, so 680 is row 0 (finetune -8). -680 (finetune 8)
// and 765 (finetune -9) fall outside the rows and land on rows 15 and 0.
TEST(SamplePitch, StepTables) {
  const StepCase cases[] = {
      {"linear own rate", 0, 44100, 48, 0, 60, 65536},
      {"linear octave up", 0, 44100, 48, 0, 72, 131072},
      {"linear octave down", 0, 44100, 48, 0, 48, 32768},
      {"s3m c2 speed", 3, 8363, 37, 0, 48, 12427},
      {"s3m octave up", 3, 8363, 37, 0, 60, 24855},
      {"s3m lowest octave", 3, 8363, 37, 0, 12, 1553},
      {"s3m negative octave", 3, 8363, 60, 0, 0, 205},
      {"s3m negative octave, semitone", 3, 8363, 60, 0, 22, 733},
      {"mod finetune 0", 1, 8363, 48, 0, 60, 12311},
      {"mod finetune 0, semitone", 1, 8363, 48, 0, 61, 13043},
      {"mod finetune 0, octave", 1, 8363, 48, 0, 72, 24623},
      {"mod finetune 0, base key", 1, 8363, 48, 0, 48, 6155},
      {"mod negative octaves", 1, 8363, 48, 0, 0, 384},
      {"mod negative octave", 1, 8363, 48, 0, 24, 1538},
      {"mod finetune -8 (row 0)", 1, 8363, 48, 680, 48, 5809},
      {"mod finetune 8 is clamped to row 15", 1, 8363, 48, -680, 48, 6473},
      {"mod finetune 7 (row 15)", 1, 8363, 48, -595, 60, 12947},
      {"mod fine tune beyond row 0 is clamped", 1, 8363, 48, 765, 60, 11632},
  };
  // Each row gets a fresh sample, so no table is left over from an earlier case, and a failure
  // prints the row's name.
  for (const StepCase& c : cases) {
    CSample s = Pitched(c.mode, c.rate, c.baseNote, c.fineTune);
    EXPECT_EQ(s.steps[c.key], c.step) << c.what;
  }
}

// Bases of -200 and 300 lie outside the 0..127 keys, yet every mode, mode 2 included, must give a
// non-decreasing table with no negative entry. ASSERT_LE stops at the first key that drops.
TEST(SamplePitch, EveryModeRisesWithTheKeyAndNeverDividesByZero) {
  for (int mode = 0; mode <= 3; ++mode)
    for (int base : {-200, 0, 37, 48, 60, 127, 300}) {
      CSample s = Pitched(mode, 8363, base, 0);
      for (int i = 1; i < 128; ++i) ASSERT_LE(s.steps[i - 1], s.steps[i]) << mode << " " << base << " " << i;
      EXPECT_GE(s.steps[0], 0);
    }
  CSample silent = Pitched(1, -8000, 48, 0);  // a negative rate plays nothing
  EXPECT_EQ(silent.steps[60], 0);
}

// A linear fine tune of 8192 is one whole semitone. BuildPitchTable moves it into baseNote (48
// becomes 49, fineTune becomes 0), so key 61 now plays the sample's own rate. A second build must
// not move it again.
TEST(SamplePitch, LinearFineTuneFoldsIntoTheBaseNoteOnce) {
  CSample s = Pitched(0, 44100, 48, 8192);
  EXPECT_EQ(s.baseNote, 49);
  EXPECT_EQ(s.fineTune, 0);
  EXPECT_EQ(s.steps[61], 65536);
  s.BuildPitchTable();
  EXPECT_EQ(s.baseNote, 49);
  EXPECT_EQ(s.steps[61], 65536);
}

// XM's two frequency tables: a fine tune of -64 x finetune (1/8192 of a
// semitone on the base note) moves the pitch up by finetune/128 of a
// semitone in both, within a few cents; finetune 0 of the period table
// reads C's own period (856, the ninth entry), not B's.
TEST(SamplePitch, FineTunedPeriodsAndLinearStepsAgree) {
  // Values from -128 to 127 are scaled by -64, so 127 becomes a fine tune of -8128.
  for (int finetune : {-128, -100, -64, -1, 0, 1, 15, 16, 63, 100, 127}) {
    CSample linear = Pitched(PitchLinear, 8363, 48, -64 * finetune);
    CSample period = Pitched(PitchFinePeriod, 8363, 48, -64 * finetune);
    for (int key = 48; key < 120; ++key) {  // steps large enough to hold a cent
      // The exact step for the key. With finetune 0, key 60 gives 8363 / 44100 × 65536 ≈ 12427.6.
      const double ideal = std::exp2((key - 60 + finetune / 128.0) / 12.0) * 8363.0 / 44100.0 * 65536.0;
      // 1200 × log2 of the ratio is the error in cents; the linear table must stay within half a
      // cent.
      EXPECT_NEAR(1200 * std::log2(linear.steps[key] / ideal), 0, 0.5) << finetune << " key " << key;
      // The table's whole-number periods (the classic ones) lie up to 4 cents off.
      EXPECT_NEAR(1200 * std::log2(period.steps[key] / ideal), 0, 4.5) << finetune << " key " << key;
    }
  }
  // Key 60 with base note 48 is C at the sample's rate: 2 x 1712 / (856 x 16 / 4).
  CSample c = Pitched(PitchFinePeriod, 44100, 48, 0);
  // Rate 44100 equals the output rate, so a ratio of exactly 1 must come out as exactly 65536.
  EXPECT_EQ(c.steps[60], 65536);
  // The fold leaves 0..8191 and moves whole semitones, once.
  CSample down = Pitched(PitchFinePeriod, 8363, 48, -64 * 127);
  EXPECT_EQ(down.baseNote, 47);
  EXPECT_EQ(down.fineTune, 64);
  // The fine tune now lies in 0..8191, so rebuilding leaves baseNote alone.
  down.BuildPitchTable();
  EXPECT_EQ(down.baseNote, 47);
}

// The ProTracker period table: three octaves (C-1 to B-3) for each
// finetune -8..7. A MOD sample (rate 8363, base note 24, fine tune -85 x
// finetune, as the MOD reader sets it) must play each note within a cent of
// the PAL Amiga's rate for its period, 3546895 Hz / period.
constexpr int kProTrackerPeriods[16][36] = {
    // finetune -8
    {907, 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339,
     320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120},
    // finetune -7
    {900, 850, 802, 757, 715, 675, 636, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337,
     318, 300, 284, 268, 253, 238, 225, 212, 200, 189, 179, 169, 159, 150, 142, 134, 126, 119},
    // finetune -6
    {894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335,
     316, 298, 282, 266, 251, 237, 223, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118},
    // finetune -5
    {887, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332,
     314, 296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118},
    // finetune -4
    {881, 832, 785, 741, 699, 660, 623, 588, 555, 524, 494, 467, 441, 416, 392, 370, 350, 330,
     312, 294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 123, 117},
    // finetune -3
    {875, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328,
     309, 292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116},
    // finetune -2
    {868, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325,
     307, 290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115},
    // finetune -1
    {862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323,
     305, 288, 272, 256, 242, 228, 216, 203, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114},
    // finetune 0
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
     302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
    // finetune 1
    {850, 802, 757, 715, 674, 637, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337, 318,
     300, 284, 268, 253, 239, 225, 213, 201, 189, 179, 169, 159, 150, 142, 134, 126, 119, 113},
    // finetune 2
    {844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335, 316,
     298, 282, 266, 251, 237, 224, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118, 112},
    // finetune 3
    {838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332, 314,
     296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118, 111},
    // finetune 4
    {832, 785, 741, 699, 660, 623, 588, 555, 524, 495, 467, 441, 416, 392, 370, 350, 330, 312,
     294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 124, 117, 110},
    // finetune 5
    {826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328, 309,
     292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116, 109},
    // finetune 6
    {820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325, 307,
     290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115, 109},
    // finetune 7
    {814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323, 305,
     288, 272, 256, 242, 228, 216, 204, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114, 108},
};

// Each period is turned into the PAL rate and compared with the rate the step plays. For example,
// period 856 at finetune 0 should give 3546895 / 856 ≈ 4143.6 Hz.
TEST(SamplePitch, ModStepsPlayTheProTrackerPeriodsWithinACent) {
  constexpr double kPalClock = 3546895.0;
  for (int finetune = -8; finetune <= 7; ++finetune) {
    // -85 × finetune gives 680 for finetune -8, the same row-0 fine tune as in StepTables.
    const CSample s = Pitched(PitchAmiga, 8363, 24, -85 * finetune);
    for (int n = 0; n < 36; ++n) {
      // The rows run from finetune -8 up, so finetune + 8 is the row index.
      const int period = kProTrackerPeriods[finetune + 8][n];
      // Turns the 16.16 step back into the rate it plays at 44100 output samples per second.
      const double played = s.steps[24 + n] / 65536.0 * 44100.0;
      EXPECT_NEAR(1200 * std::log2(played / (kPalClock / period)), 0, 1.0)
          << "finetune " << finetune << ", note " << n << " (period " << period << ")";
    }
  }
}

// The arguments are: data, frames, base note, rate, amplification (100 leaves levels unchanged)
// and whether the input is signed. Signed 8-bit input is stored offset by 0x80 (0x00 becomes 0x80,
// 0x80 becomes 0x00). Unsigned 16-bit input is stored signed (0x8000 becomes 0).
TEST(SampleData, SignConventions) {
  CSample s8;
  const uint8_t in8[] = {0x00, 0x7F, 0x80};
  s8.SetData8(in8, 3, 48, 44100, 100, 1);
  EXPECT_EQ(s8.data[0], 0x80);
  EXPECT_EQ(s8.data[1], 0xFF);
  EXPECT_EQ(s8.data[2], 0x00);
  EXPECT_EQ(s8.ready, 1);
  EXPECT_EQ(s8.bytesPerSample, 1);
  EXPECT_EQ(s8.length, 3);
  // Rate 44100 with base note 48 makes key 60 step exactly one frame per output sample.
  EXPECT_EQ(s8.steps[60], 65536);

  CSample s16;
  const uint8_t in16[] = {0x00, 0x80, 0xFF, 0xFF};  // 0x8000, 0xFFFF unsigned
  s16.SetData16(in16, 2, 48, 44100, 100, 0);
  EXPECT_EQ(Word(s16, 0), 0);
  EXPECT_EQ(Word(s16, 1), 0x7FFF);
}

// Amplification is a percentage. 200 doubles 100 to 200, which clips to 127, and -100 clips to
// -128. At 50, -7 becomes -3, so halving rounds toward zero, and 30000 becomes 15000.
TEST(SampleData, AmplificationScalesAndClips) {
  CSample s;
  const int8_t in[] = {100, -100, 10};
  s.SetData8(in, 3, 48, 44100, 200, 1);
  // XOR with 0x80 undoes the unsigned storage of 8-bit data, so the signed value can be checked.
  EXPECT_EQ(static_cast<int8_t>(s.data[0] ^ 0x80), 127);
  EXPECT_EQ(static_cast<int8_t>(s.data[1] ^ 0x80), -128);
  EXPECT_EQ(static_cast<int8_t>(s.data[2] ^ 0x80), 20);
  const int16_t words[] = {-7, 30000};
  CSample w;
  w.SetData16(words, 2, 48, 44100, 50, 1);
  EXPECT_EQ(Word(w, 0), -3);
  EXPECT_EQ(Word(w, 1), 15000);
}

// loopMode 0 is one-shot, 1 forward and 2 ping-pong. expectedMode is the mode left after the
// setter has checked the loop.
struct GuardCase {
  const char* what;
  int width, channels, loopMode, loopStart, loopEnd;
  int expectedFrame;  // frame the first guard repeats; -1 = silence
  int expectedMode;
};

// Two guard frames follow the last real frame. A loop that is usable makes the first guard copy
// the loop start. A one-shot sample or a refused loop (start past the frames, end past the frames,
// negative start, or start equal to end) becomes mode 0, and the guard repeats frame 15.
TEST(SampleData, GuardFrames) {
  const GuardCase cases[] = {
      {"8-bit forward loop", 1, 1, 1, 10, 16, 10, 1},
      {"8-bit one-shot", 1, 1, 0, 10, 16, 15, 0},
      {"8-bit ping-pong", 1, 1, 2, 10, 16, 10, 2},
      {"16-bit ping-pong repeats its end", 2, 1, 2, 10, 16, 15, 2},
      {"16-bit forward", 2, 1, 1, 4, 16, 4, 1},
      {"8-bit stereo forward", 1, 2, 1, 3, 16, 3, 1},
      {"16-bit stereo forward", 2, 2, 1, 15, 16, 15, 1},
      {"16-bit stereo one-shot", 2, 2, 0, 0, 0, 15, 0},
      {"loop start beyond the frames", 1, 1, 1, 20, 30, 15, 0},
      {"loop end beyond the frames", 2, 2, 1, 2, 17, 15, 0},
      {"negative loop start", 1, 1, 1, -1, 8, 15, 0},
      {"empty loop", 1, 1, 1, 8, 8, 15, 0},
  };
  constexpr int frames = 16;
  for (const GuardCase& c : cases) {
    std::vector<uint8_t> src(frames * c.width * c.channels);
    // 7 is odd, so all 64 bytes differ, and no guard can match the wrong frame by chance.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + 1);
    CSample s;
    s.loopMode = static_cast<int16_t>(c.loopMode);
    s.loopStart = c.loopStart;
    s.loopEnd = c.loopEnd;
    // The signed flag only changes how values are stored. The guards are compared against the
    // stored frames, so either flag works.
    if (c.width == 1)
      c.channels == 1 ? s.SetData8(src.data(), frames, 48, 22050, 100, 0)
                      : s.SetData8Stereo(src.data(), frames, 48, 22050, 100, 0);
    else
      c.channels == 1 ? s.SetData16(src.data(), frames, 48, 22050, 100, 1)
                      : s.SetData16Stereo(src.data(), frames, 48, 22050, 100, 1);
    const int fb = c.width * c.channels;
    ASSERT_EQ(s.length, frames) << c.what;
    ASSERT_EQ(s.channels, c.channels) << c.what;
    EXPECT_EQ(s.loopMode, c.expectedMode) << c.what;
    EXPECT_EQ(0, std::memcmp(s.data + frames * fb, s.data + c.expectedFrame * fb, fb)) << c.what;
    // The second guard frame follows the loop on, or repeats the end.
    const int second =
        c.expectedMode != 0 && c.expectedFrame != frames - 1 && (c.width == 1 || c.expectedMode == 1)
            ? c.expectedFrame + 1
            : c.expectedFrame;
    EXPECT_EQ(0, std::memcmp(s.data + (frames + 1) * fb, s.data + second * fb, fb)) << c.what;
  }
}

// Copies the requested count from the start of context on every call; context never advances.
bool CopyFrom(void* context, uint8_t* block, size_t bytes) {
  std::memcpy(block, context, bytes);
  return true;
}
// Reports failure on every call, so FillData takes its failure path.
bool FailToRead(void*, uint8_t*, size_t) { return false; }

// A reader that writes the frames itself gets what the setter gives for
// the same bytes; one whose read fails leaves no playable data.
TEST(SampleData, FilledDataEqualsTheSetters) {
  // Covers each width and channel count, amplification both above and below 100, both sign
  // conventions and all three loop modes.
  struct FillCase {
    int width, channels, amplification, signedInput, loopMode;
  };
  const FillCase cases[] = {{1, 1, 100, 1, 1}, {1, 1, 120, 0, 2}, {2, 1, 100, 1, 2}, {2, 1, 100, 0, 1},
                            {2, 1, 150, 1, 0}, {1, 2, 100, 0, 1}, {2, 2, 80, 0, 0}};
  constexpr int frames = 24;
  for (const FillCase& c : cases) {
    const std::string what = "width " + std::to_string(c.width) + " channels " + std::to_string(c.channels) +
                             " amp " + std::to_string(c.amplification);
    std::vector<uint8_t> src(size_t(frames * c.width * c.channels));
    // Odd byte values spread the data across the range, so sign conversion and clipping both get
    // used.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 37 + 11);
    CSample set, filled;
    for (CSample* s : {&set, &filled}) {
      s->loopMode = static_cast<int16_t>(c.loopMode);
      s->loopStart = 5;
      s->loopEnd = 20;
    }
    if (c.width == 1)
      c.channels == 1 ? set.SetData8(src.data(), frames, 60, 22050, c.amplification, c.signedInput)
                      : set.SetData8Stereo(src.data(), frames, 60, 22050, c.amplification, c.signedInput);
    else
      c.channels == 1 ? set.SetData16(src.data(), frames, 60, 22050, c.amplification, c.signedInput)
                      : set.SetData16Stereo(src.data(), frames, 60, 22050, c.amplification, c.signedInput);
    // FillData takes the frame count, bytes per channel, channel count, base note, rate,
    // amplification, signed flag, a reader and its context. It returns 0 on success, and its
    // result must match the setter byte for byte.
    ASSERT_EQ(0, filled.FillData(frames, c.width, c.channels, 60, 22050, c.amplification, c.signedInput,
                                 CopyFrom, src.data()))
        << what;
    EXPECT_EQ(filled.ready, 1) << what;
    EXPECT_EQ(filled.length, set.length) << what;
    EXPECT_EQ(filled.bytesPerSample, set.bytesPerSample) << what;
    EXPECT_EQ(filled.channels, set.channels) << what;
    EXPECT_EQ(filled.loopMode, set.loopMode) << what;
    EXPECT_EQ(0, std::memcmp(filled.steps, set.steps, sizeof set.steps)) << what;
    // Covers the frames and the SampleGuardFrames guard frames after them, so guard construction
    // must match as well.
    EXPECT_EQ(
        0, std::memcmp(filled.data, set.data, src.size() + size_t(SampleGuardFrames * c.width * c.channels)))
        << what;
  }
  CSample failed;
  // Loads real data first, so the failed fill has to drop it rather than leave it playable.
  failed.SetData8("abc", 3, 60, 22050, 100, 0);
  // A read that fails returns -1 and leaves no buffer and ready 0.
  EXPECT_EQ(-1, failed.FillData(frames, 2, 1, 60, 22050, 100, 1, FailToRead, nullptr));
  EXPECT_EQ(failed.data, nullptr);
  EXPECT_EQ(failed.ready, 0);
  // A width of 3 bytes is refused with -1, and ready stays 0.
  EXPECT_EQ(-1, failed.FillData(frames, 3, 1, 60, 22050, 100, 1, CopyFrom, nullptr));
  EXPECT_EQ(failed.ready, 0);
}

// Zero frames still produce guard frames filled with silence. For 8-bit that is 0x80, the unsigned
// midpoint. For 16-bit stereo it is 0 over 2 frames × 2 channels × 2 bytes = 8 bytes.
TEST(SampleData, EmptyDataHasSilentGuards) {
  CSample s8, s16;
  s8.SetData8(nullptr, 0, 48, 8000, 100, 0);
  s16.SetData16Stereo("", 0, 48, 8000, 100, 1);
  EXPECT_EQ(s8.ready, 1);
  EXPECT_EQ(s8.length, 0);
  EXPECT_EQ(s8.data[0], 0x80);
  EXPECT_EQ(s8.data[1], 0x80);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s16.data[i], 0);
}

// SetRawData stores an opaque block under an attachment number and returns 1. It clears length and
// the loop, so playback finds no frames.
TEST(SampleData, RawDataFreeAndMove) {
  CSample s;
  s.length = 77;
  s.loopStart = 10;
  s.loopEnd = 70;
  s.loopMode = LoopForward;
  const char block[] = "params";
  EXPECT_EQ(s.SetRawData(3, sizeof block, block), 1);
  EXPECT_EQ(s.ready, 1);
  EXPECT_EQ(s.attachment, 3);
  // The block holds no frames: nothing reaches past it.
  EXPECT_EQ(s.length, 0);
  EXPECT_EQ(s.loopMode, LoopNone);
  EXPECT_EQ(s.loopEnd, 0);
  EXPECT_STREQ(reinterpret_cast<char*>(s.data), "params");

  const uint8_t pcm[] = {1, 2, 3};
  s.SetData8(pcm, 3, 48, 8000, 100, 0);
  s.VolumeEnvelope().AddPoint(0, 64);
  // Moving takes the data and the envelope points and leaves the source empty and not ready.
  CSample moved(std::move(s));
  EXPECT_EQ(s.data, nullptr);
  EXPECT_EQ(s.ready, 0);
  EXPECT_EQ(s.VolumeEnvelope().points, nullptr);
  EXPECT_EQ(moved.data[2], 3);
  EXPECT_EQ(moved.VolumeEnvelope().points[0].value, 64);
  // Free releases the data but keeps bytesPerSample, unlike a fresh sample, which holds
  // SampleFreeSlot.
  moved.Free();
  EXPECT_EQ(moved.ready, 0);
  EXPECT_EQ(moved.data, nullptr);
  EXPECT_EQ(moved.bytesPerSample, 1);  // the slot stays taken
}

// Checks the values a new sample starts with. LogRatio(2, 8) gives 3, the base-2 log of 8 / 2.
TEST(SampleData, FreshSampleDefaults) {
  CSample s;
  EXPECT_EQ(s.bytesPerSample, SampleFreeSlot);
  EXPECT_EQ(s.channelVolume, -1);
  EXPECT_EQ(s.defaultPan, -32768);
  EXPECT_EQ(s.defaultVolume, -1);
  EXPECT_EQ(s.volume, 255);
  EXPECT_EQ(s.releaseRate, 6553);
  EXPECT_EQ(s.readerTag[0], -1);
  EXPECT_EQ(s.readerTag[2], -1);
  EXPECT_DOUBLE_EQ(LogRatio(2.0, 8.0), 3.0);
}

}  // namespace
