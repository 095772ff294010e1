/*
 * Writes input files to disk for the MIDI tests. ScratchDir gives each test a folder that it
 * empties on every call, and WriteFile and WriteText create parent folders before writing.
 * GusPatch assembles patch bytes from GusWave specs using the little-endian helper Le. Smf builds
 * an MThd header followed by one MTrk chunk per track, where each track comes from Track and its
 * deltas are encoded by VarLen.
 */
#pragma once
// Small files written by the MIDI tests: GUS patches, Standard MIDI Files,
// configuration files, each in a scratch folder of the test's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestPaths.h"

namespace miditest {

// A scratch folder named after the running test, emptied first.
inline std::string ScratchDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Names from parameterized tests contain '/', which is replaced so the name stays a single
  // folder.
  std::string name = std::string("midi_") + info->test_suite_name() + "_" + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  std::filesystem::path dir = std::filesystem::path(tolvtest::TestDir()) / name;
  // Calling ScratchDir twice in one test deletes whatever the first call's folder held.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  FILE* f = fopen(path.c_str(), "wb");
  // A fatal assertion here returns from WriteFile only, so the calling test keeps running after a
  // failed open.
  ASSERT_NE(f, nullptr) << path;
  // An empty vector still creates an empty file.
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

inline void WriteText(const std::string& path, const std::string& text) {
  WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Appends the low n bytes, least significant first; for example, Le(out, 0x1234, 2) appends 0x34
// 0x12.
inline void Le(std::vector<uint8_t>& out, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

struct GusWave {
  // The default low and high bounds cover the whole 32-bit range.
  uint32_t low = 0, high = 0xFFFFFFFF, root = 261504;
  int rate = 44100;
  int modes = 0;  // bit 0 16-bit, 1 unsigned, 2 loop, 3 ping-pong, 5 sustain, 6 envelope
  int fractions = 0;
  int32_t loopStart = 0, loopEnd = 0;
  uint8_t rates[6] = {63, 63, 63, 63, 63, 63};
  uint8_t offsets[6] = {250, 200, 150, 100, 50, 0};
  std::vector<uint8_t> data = std::vector<uint8_t>(64, 0x10);
};

// A patch of the given waves; count overrides the wave count byte.
inline std::vector<uint8_t> GusPatch(const std::vector<GusWave>& waves, int count = -1) {
  // The 239-byte header is zeroed apart from the magic text and the wave count at byte 198.
  std::vector<uint8_t> out(239, 0);
  const char magic[] = "GF1PATCH110";
  for (int i = 0; magic[i]; ++i) out[size_t(i)] = uint8_t(magic[i]);
  // A count of zero or more is written instead of the real wave total, so the count can disagree
  // with the waves that follow.
  out[198] = uint8_t(count >= 0 ? count : int(waves.size()));
  for (const GusWave& w : waves) {
    // Each 96-byte wave header holds: seven 'w' name bytes, fractions at 7, size 8, loop start 12,
    // loop end 16, two-byte rate 20, low 22, high 26, root 30, rates 37 to 42, offsets 43 to 48
    // and modes at 55.
    std::vector<uint8_t> h(7, 'w');
    h.push_back(uint8_t(w.fractions));
    Le(h, uint32_t(w.data.size()), 4);
    Le(h, uint32_t(w.loopStart), 4);
    Le(h, uint32_t(w.loopEnd), 4);
    Le(h, uint32_t(w.rate), 2);
    Le(h, w.low, 4);
    Le(h, w.high, 4);
    Le(h, w.root, 4);
    Le(h, 0, 2);
    h.push_back(0);
    for (uint8_t r : w.rates) h.push_back(r);
    for (uint8_t o : w.offsets) h.push_back(o);
    h.resize(55, 0);
    h.push_back(uint8_t(w.modes));
    h.resize(96, 0);
    out.insert(out.end(), h.begin(), h.end());
    // The wave data follows its header directly, and the size field above comes from data.size().
    out.insert(out.end(), w.data.begin(), w.data.end());
  }
  return out;
}

// Standard MIDI File builder.
struct Smf {
  int format = 0;
  int division = 96;
  std::vector<std::vector<uint8_t>> tracks;
  int trackCountOverride = -1;

  // Encodes seven bits per byte, most significant group first, with the high bit set on all but
  // the last byte; for example, 200 becomes 0x81 0x48. At most four bytes are produced, so values
  // of 2^28 or more keep only their low 28 bits.
  static void VarLen(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t tmp[4];
    int n = 0;
    tmp[n++] = v & 0x7F;
    while ((v >>= 7) && n < 4) tmp[n++] = uint8_t(0x80 | (v & 0x7F));
    while (n) out.push_back(tmp[--n]);
  }
  // A track from (delta, event bytes) pairs, End of Track appended when asked.
  static std::vector<uint8_t> Track(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& events,
                                    bool end = true) {
    std::vector<uint8_t> t;
    for (const auto& [delta, bytes] : events) {
      VarLen(t, delta);
      t.insert(t.end(), bytes.begin(), bytes.end());
    }
    // The End of Track event is appended with delta 0.
    if (end) t.insert(t.end(), {0x00, 0xFF, 0x2F, 0x00});
    return t;
  }
  std::vector<uint8_t> Bytes() const {
    // The header length is the fixed big-endian value 6, followed by format, track count and
    // division as 16-bit big-endian words.
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    auto be16 = [&](int v) {
      out.push_back(uint8_t(v >> 8));
      out.push_back(uint8_t(v));
    };
    be16(format);
    // A non-negative trackCountOverride lets the header's count disagree with the chunks actually
    // written.
    be16(trackCountOverride >= 0 ? trackCountOverride : int(tracks.size()));
    be16(division);
    for (const auto& t : tracks) {
      out.insert(out.end(), {'M', 'T', 'r', 'k'});
      const uint32_t n = uint32_t(t.size());
      // Each chunk length is written as 32 bits, big-endian.
      for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(n >> s));
      out.insert(out.end(), t.begin(), t.end());
    }
    return out;
  }
};

}  // namespace miditest
