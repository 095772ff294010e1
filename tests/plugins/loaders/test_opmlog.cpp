// The CYM reader through its memory entry: each log written here gives its
// call sequence on the record device, and each fault of the old reader its
// mended result.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "LoaderFixtures.h"
#include "LoaderInfo.h"
#include "engine/mix/Attachment.h"
#include "plugins/loaders/opmlog/CymReader.h"

namespace {

using Calls = std::vector<std::string>;
using loadertest::Recorded;

Calls operator+(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The nine tracks' waits of one run of ticks.
Calls Ticks(int n) {
  Calls w;
  for (int t = 0; t < 9; ++t) w.push_back("Wait(" + std::to_string(t) + "," + std::to_string(n) + ")");
  return w;
}

class CymLog : public testing::Test {
 protected:
  int32_t Read(Recorded& r, const std::vector<uint8_t>& log) {
    return opmlog::ReadCymLog(&r.rec, log.data(), log.size());
  }
  // The calls made for the log's bytes: after the eight voices' set-up, up
  // to the tracks' ends.
  static Calls LogCalls(const Recorded& r) {
    Calls out;
    bool on = false;
    for (const std::string& c : r.rec.Calls()) {
      if (c == "TrackEnd(0)") break;
      if (on) out.push_back(c);
      if (c == "KeyOn(8,0,-1)") on = true;
    }
    return out;
  }
  loadertest::BinModuleCache modules;
};

TEST_F(CymLog, SetUpAndEnd) {
  Recorded r(modules.services);
  ASSERT_EQ(Read(r, {}), 0);
  Calls want = {"CreateSong(1,1,8,8,9,0)",
                "LoadAttachment(1,ym2151.hsp)",
                "SetSampleData(0,1,44,{0,0,0,0,0,0,0,0,0,0,0})",
                "MapSample(0,0,0,0,-1,-1)",
                "SetTempo(60)",
                "SetTempoBase(1000)"};
  for (int ch = 1; ch <= 8; ++ch) {
    const std::string t = std::to_string(ch);
    want = want + Calls{"SetPolyphony(" + t + ",1)", "SetInstrument(" + t + ",0)", "KeyOn(" + t + ",0,-1)"};
  }
  for (int t = 0; t < 9; ++t)
    want = want + Calls{"TrackEnd(" + std::to_string(t) + ")", "FinishTrack(" + std::to_string(t) + ")"};
  want.push_back("SetTrack(-1,0)");
  for (int ch = 0; ch < 8; ++ch)
    want.push_back("SetTrack(" + std::to_string(ch) + "," + std::to_string(ch + 1) + ")");
  EXPECT_EQ(r.rec.Calls(), want);
  EXPECT_STREQ(r.song.GetAttachment(1)->GetName(), "YM2151");
}

struct LogCase {
  const char* name;
  std::vector<uint8_t> log;
  Calls calls;
};

class CymLogCase : public CymLog, public testing::WithParamInterface<LogCase> {};

TEST_P(CymLogCase, RecordsItsCalls) {
  Recorded r(modules.services);
  ASSERT_EQ(Read(r, GetParam().log), 0);
  EXPECT_EQ(LogCalls(r), GetParam().calls);
  const std::vector<int64_t> ticks = loadertest::TrackTicks(r.song);
  for (int64_t t : ticks) EXPECT_EQ(t, ticks[0]) << "every track is equally long";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CymLogCase,
    testing::Values(
        LogCase{"KeyOn",
                {0x28, 0x4A, 0x08, 0x78, 0x00},
                Calls{"AttachmentControl(1,40,74)", "SlideNote(1,56,-1)", "AttachmentControl(1,8,120)"} +
                    Ticks(1)},
        LogCase{"OperatorRegisters",
                {0x63, 0x1F, 0x7B, 0x05, 0xE7, 0x11, 0x3D, 0x02},
                {"AttachmentControl(4,96,31)", "AttachmentControl(4,99,5)", "AttachmentControl(8,224,17)",
                 "AttachmentControl(6,56,2)"}},
        LogCase{"ChannelRegisters",
                {0x20, 0xC7, 0x32, 0x10},
                {"AttachmentControl(1,32,199)", "AttachmentControl(3,48,16)"}},
        // Global registers stay in the shadow only.
        LogCase{"Unforwarded", {0xFF, 0x12, 0x01, 0x02, 0x0F, 0x80, 0x1B, 0x03, 0x19, 0x7F}, {}},
        LogCase{"Silence", {0, 0, 0, 0, 0}, Ticks(5)},
        LogCase{"UnwrittenKeyCode", {0x08, 0x7D}, {"SlideNote(6,0,-1)", "AttachmentControl(6,8,120)"}},
        // --- mended faults ---
        // The octave is bits 4..6 of the key code.
        LogCase{"OctaveBits",
                {0x2A, 0xFA, 0x08, 0x0A},
                {"AttachmentControl(3,40,250)", "SlideNote(3,92,-1)", "AttachmentControl(3,8,8)"}},
        // A register number at the very end has no value: nothing is written.
        LogCase{"TrailingRegister", {0x00, 0x28}, Ticks(1)}),
    [](const testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

TEST_F(CymLog, OpmNotes) {
  EXPECT_EQ(opmlog::OpmNote(0x4A), 56);
  EXPECT_EQ(opmlog::OpmNote(0x4E), 59);
  EXPECT_EQ(opmlog::OpmNote(0x00), 0);
  EXPECT_EQ(opmlog::OpmNote(0xFE), 7 * 12 + 11);
}

// A synth library that does not load fails the load: the song is never
// swapped in.
TEST_F(CymLog, RefusedSynthFails) {
  Recorded r(modules.services);
  r.rec.Refuse(SlotLoadAttachment, 0);
  EXPECT_EQ(Read(r, {0x28, 0x4A, 0x00}), -1);
  EXPECT_EQ(r.rec.Calls(), (Calls{"CreateSong(1,1,8,8,9,0)", "LoadAttachment(1,ym2151.hsp)"}));
}

// Bound as the engine's rewind binds: the conductor plays the ticks, so the
// song lasts as long as its log, at its first play and after a rewind.
TEST_F(CymLog, ConductorPlaysTheLog) {
  std::vector<uint8_t> log = {0x20, 0xC7, 0x28, 0x4A, 0x08, 0x08};
  log.resize(log.size() + 120, 0);
  for (int pass = 0; pass < 2; ++pass) {
    CSong song(modules.services);
    ASSERT_EQ(opmlog::ReadCymBytes(&song, log.data(), log.size(), LoadFlagAll), 0);
    if (pass == 1) {
      ASSERT_EQ(song.Rewind(0), 1);
    }
    song.playState = 1;
    std::vector<int32_t> block(2 * 1024);
    int64_t frames = 0;
    while (song.playState == 1 && frames < 10 * 44100) {
      song.Render(block.data(), 1024);
      frames += 1024;
    }
    const int64_t tick = CSong::TickLength(256, 1000, 60);
    EXPECT_GE(frames, 120 * tick) << "pass " << pass;
    EXPECT_LE(frames, 120 * tick + 2048) << "pass " << pass;
  }
}

TEST_F(CymLog, Files) {
  loadertest::TempDir dir("cym_files");
  CSong song(modules.services);
  EXPECT_EQ(opmlog::ReadCymFile(&song, dir.File("absent.cym").c_str()), -1);
  mkfifo(dir.File("pipe.cym").c_str(), 0600);
  EXPECT_EQ(opmlog::ReadCymFile(&song, dir.File("pipe.cym").c_str()), -1);
  const std::string big = dir.Write("big.cym", "");
  ASSERT_EQ(truncate(big.c_str(), off_t(opmlog::MaxLogBytes) + 1), 0);
  EXPECT_EQ(opmlog::ReadCymFile(&song, big.c_str()), -1);
  EXPECT_EQ(song.trackCount, 0);
  EXPECT_EQ(opmlog::ReadCymFile(&song, dir.Write("a.cym", std::string("\x28\x4A\0\0", 4)).c_str()), 0);
  EXPECT_EQ(song.trackCount, 9);
}

TEST_F(CymLog, Probe) {
  for (const char* path : {"log.CYM", "a/b.cym", "x.cym.bak", "cym", ".cym"}) {
    LoaderFileInfo info = {};
    std::strcpy(info.path, path);
    const bool taken =
        std::string(path).size() >= 4 && std::string(path).substr(std::string(path).size() - 4) == ".cym";
    const bool upper = std::string(path) == "log.CYM";
    EXPECT_EQ(opmlog::ProbeCym(&info), taken || upper ? 1 : 0) << path;
    EXPECT_EQ(info.formatId, taken || upper ? FormatCym : 0) << path;
    EXPECT_STREQ(info.title, "");
  }
}

}  // namespace
