// Mutation sweeps over a settings file, a resource pack and a playlist:
// every truncation and a few hundred byte changes from a fixed seed. Each
// case is read or refused without a crash, a hang or a sanitizer report,
// and what is read stays within its bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "player/playlist/PlayList.h"
#include "player/resources/OutputSettings.h"
#include "player/resources/PackBuilder.h"
#include "player/resources/ResourcePack.h"
#include "player/resources/StartupSettings.h"
#include "support/Scratch.h"

namespace {

// Every cut of original, then byte changes (one to eight bytes each, some
// set to the bytes the formats treat specially).
template <typename Fn>
void Sweep(const std::string& original, uint32_t seed, Fn&& check) {
  // Cuts run from the empty string up to the whole file, so the unchanged original is also checked
  // once, as the last cut, before any byte is changed.
  for (size_t cut = 0; cut <= original.size(); ++cut) {
    check(original.substr(0, cut));
    // A fatal ASSERT inside check only leaves the lambda, so the sweep stops here; without this,
    // one bad reader would log hundreds more failures.
    if (::testing::Test::HasFatalFailure()) return;
  }
  // The fixed seed gives the same 400 mutants on every run, so a failing case can be reproduced.
  std::mt19937 rng(seed);
  const char special[] = {0, '\t', '\n', '\r', '%', ';', '=', '[', ']', '\\', '/', char(0x82), char(0xff)};
  for (int i = 0; i < 400; ++i) {
    std::string m = original;
    // rng() % 8 is 0 to 7, so each mutant has 1 to 8 changes, and the same position may be hit
    // twice.
    const int changes = 1 + int(rng() % 8);
    for (int k = 0; k < changes; ++k) {
      // original must not be empty, or this modulo divides by zero.
      const size_t at = rng() % m.size();
      // Half of the changes take one of the 13 special bytes, and the other half take any byte
      // value.
      m[at] = rng() % 2 ? special[rng() % sizeof special] : char(rng());
    }
    check(m);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(FileMutation, SettingsFile) {
  const std::string dir = tolvtest::ScratchDir("mutation");
  tolvtest::InDirectory here(dir);
  // The original already holds awkward values: octal and hex numbers, a negative timer period, a
  // trailing comment, a key with a leading blank and a key containing ';'.
  const std::string original =
      "; settings\r\n[tolv]\r\nstartup=skin\\default.txt\r\nhotkey=1\r\nwavedevID=0\r\nmididevID=0x1\r\n"
      "mixbufsize=010\r\ntimerperiod=-5\r\ntimer=2\r\nmixbufnum=1\r\nleadbufnum=9\r\nrendcnt=0x384\r\n"
      "wavemix=1\r\nmixingamp=1.50 ;louder\r\n[paths]\r\ntemp=tmp\\\r\ndemoparts=.\\\r\n[video]\r\n"
      "DXBack=1\r\nDXFlip=0\r\n[extensions]\r\nmod=loadmod,extra\r\n it=loadit\r\nx;y=z\r\n";
  // The settings are found by name, not by path, so they are read from the working directory set
  // above, and each check rewrites tolv.ini there before reading.
  CSettings settings;
  settings.SetNames("tolv");
  Sweep(original, 3, [&](const std::string& bytes) {
    tolvtest::WriteBytes(dir + "/tolv.ini", bytes);
    // The readers may warn about bad values; the captured text is thrown away.
    testing::internal::CaptureStderr();
    const OutputSettings o = ReadOutputSettings(settings);
    const StartupSettings s = ReadStartupSettings(settings);
    testing::internal::GetCapturedStderr();
    // Whatever the bytes, every output value stays inside its clamps.
    ASSERT_GE(o.mixbufsize, 1);
    ASSERT_LE(o.mixbufsize, 10000);
    ASSERT_GE(o.timerperiod, 1);
    ASSERT_LE(o.timerperiod, 10000);
    ASSERT_GE(o.mixbufnum, 3);
    ASSERT_GE(o.leadBuffers, 2);
    ASSERT_LE(o.leadBuffers, o.mixbufnum);
    ASSERT_GT(o.rendcnt, 0);
    ASSERT_LE(s.startup.size(), StartupScriptLimit);
    // temp always ends in a slash, and demoparts always starts with one, even when the keys are
    // corrupt or missing.
    ASSERT_EQ(s.temp.back(), '/');
    ASSERT_EQ(s.demoparts.front(), '/');
    // This walks every pair in the mutated [extensions] section and only requires that the count
    // is not negative.
    int32_t pairs =
        settings.ForEachIniPair("extensions", [](const char*, const char* v) { return v != nullptr; });
    ASSERT_GE(pairs, 0);
  });
}

TEST(FileMutation, ResourcePack) {
  const std::string dir = tolvtest::ScratchDir("mutation");
  tolvtest::InDirectory here(dir);
  packtest::PackBuilder b;
  b.Add("palette.bmp", std::string(40, 'p'));
  b.Add("font.bmp", std::string(64, 'f'));
  // Bit 0 of the flags is clear, so this entry is served from the loose file written next, whose 5
  // bytes are longer than "packed".
  b.Add("loose.bmp", "packed").flags = 0;
  b.Add("skin.bmp", std::string(10, 's'));
  tolvtest::WriteBytes(dir + "/loose.bmp", "loose");
  CResourcePack pack;
  Sweep(b.Bytes(), 4, [&](const std::string& bytes) {
    tolvtest::WriteBytes(dir + "/tolv.tpk", bytes);
    // A refused pack is an accepted result; only opened packs are checked further.
    if (!pack.Open("tolv.tpk")) return;
    // The 32-byte header plus 32 bytes per entry must lie inside the file; 64-bit arithmetic keeps
    // a large count from overflowing.
    ASSERT_LE(uint64_t(32) + uint64_t(pack.Count()) * 32, bytes.size());
    // Indices -1 and Count() are out of range and must be refused; the cap of 64 bounds the time
    // spent on a large accepted count.
    for (int i = -1; i <= pack.Count() && i < 64; ++i) {
      int32_t length = -1;
      std::unique_ptr<uint8_t[]> block(pack.ReadEntry(i, &length));
      ASSERT_GE(length, 0);
      // Only the 5-byte loose file can be longer than the pack itself, which is why the bound is
      // at least 5.
      ASSERT_LE(size_t(length), std::max(bytes.size(), size_t(5)));
      if (block && length > 0) {
        // Reading the last byte lets the sanitizer catch a block shorter than length; the
        // comparison itself always holds.
        ASSERT_GE(int(block[length - 1]), 0);  // within the block
      }
      FILE* f = pack.OpenEntry(i, &length);
      // ReadEntry and OpenEntry must agree on which entries exist.
      ASSERT_EQ(f != nullptr, block != nullptr);
      if (f) std::fclose(f);
    }
  });
}

TEST(FileMutation, Playlist) {
  const std::string dir = tolvtest::ScratchDir("mutation");
  // Names hold percent escapes (%09, %25, %3b), high bytes, a CR LF ending, a line with only user
  // data and a negative field.
  const std::string original =
      "; PlayList File (CPlayList Tue Aug  3 23:26:06 1999)\n"
      ";  fmt : [filename] (tab userdata) (tab userdata) ...\n"
      "a.mod\nb%09c.it\t0\t0\t0\t7\t0\t0\t0\t0\n100%25.xm\r\n\xb1\xb2.mid\n\x82\xa0.s3m\t5\n"
      "%3bsemi\t-1\nend\x82\n\t9\n";
  Sweep(original, 5, [&](const std::string& bytes) {
    tolvtest::WriteBytes(dir + "/in.lst", bytes);
    // Read, written and read back: a second writing gives the same file.
    std::string written[3];
    std::string from = dir + "/in.lst";
    // Pass 0 saves the mutant's reading to out0, pass 1 rereads out0 into out1, and pass 2 rereads
    // out1 into out2; only out1 and out2 must match, since the first save may normalise the input.
    for (int pass = 0; pass < 3; ++pass) {
      CPlayList list;
      list.Load(from.c_str(), 0);
      for (int32_t i = 0; i < list.Count(); ++i) ASSERT_LE(std::strlen(list.Name(i)), CPlayList::NameField);
      // Next gets a constant source, so each pass steps the list the same way.
      for (int k = 0; k < 3; ++k) list.Next([] { return 7u; });
      from = dir + "/out" + std::to_string(pass) + ".lst";
      // Removing the file first keeps a stale output from an earlier mutant from being read back.
      std::remove(from.c_str());
      // A list that cannot be saved ends this case without a comparison.
      if (!list.Save(from.c_str())) return;
      written[pass] = tolvtest::ReadBytes(from);
    }
    ASSERT_EQ(written[1], written[2]) << bytes;
  });
}

}  // namespace
