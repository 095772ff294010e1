// The voice-renderer protocol across a library boundary: a real library in
// the module cache, a slot loading it, and a song whose voices play through
// it and send it every message.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSynthLog.h"
#include "engine/mix/Attachment.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"
#include "engine/song/Track.h"
#include "engine/song/TrackBuilder.h"
#include "platform/library/ModuleCache.h"
#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

// The synth library is looked for beside the test binaries, under its lower-case name.
std::string SynthPath() { return tolvtest::BinDir() + "/testsynth.hsp"; }

// Returns null when the library lacks the export. The log is the library's own static, so it
// counts calls from every slot and song that uses the library.
TestSynthLog* Log(CModuleCache& cache, ModuleHandle module) {
  auto get = reinterpret_cast<TestSynthGetLogFn>(cache.GetProc(module, "TestSynthGetLog"));
  return get != nullptr ? get() : nullptr;
}

class AttachmentPlugin : public testing::Test {
 protected:
  // Loads the synth only to reach its log and zero it, then releases that reference. RefCount
  // therefore starts at zero in every test, while the synth stays as entry 0 of the cache.
  void SetUp() override {
    module = cache.Load(SynthPath().c_str());
    ASSERT_NE(module, nullptr);
    log = Log(cache, module);
    ASSERT_NE(log, nullptr);
    std::memset(log, 0, sizeof *log);
    cache.Release(module);
  }
  // Entry 0 is the synth, because SetUp loads it before anything else.
  int RefCount() const { return cache.GetEntry(0)->refCount; }

  CModuleCache cache;
  // A song's libraries are counted in the fixture's cache.
  const SongServices services{nullptr, nullptr, nullptr, &cache, 1.0};
  ModuleHandle module = nullptr;
  TestSynthLog* log = nullptr;
};

// A copy under an upper-case name, in a per-process directory, loads as the same handle with no
// second entry. Entries are therefore matched by lower-cased base name rather than by path, and a
// failed load adds no entry.
TEST_F(AttachmentPlugin, CacheHoldsOneRealLibraryPerBaseName) {
  const fs::path dir = fs::temp_directory_path() / ("tolv_synth_" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::copy_file(SynthPath(), dir / "TESTSYNTH.HSP", fs::copy_options::overwrite_existing);
  EXPECT_EQ(cache.Load((dir / "TESTSYNTH.HSP").c_str()), module);
  EXPECT_EQ(cache.GetCount(), 1);
  EXPECT_EQ(RefCount(), 1);
  EXPECT_STREQ(cache.GetEntry(0)->baseName, "testsynth.hsp");
  EXPECT_EQ(cache.Load((dir / "absent.hsp").c_str()), nullptr);
  EXPECT_EQ(cache.GetCount(), 1);
  EXPECT_NE(cache.GetProc(module, "GetInfo"), nullptr);
  fs::remove_all(dir);
}

// A load takes one reference and sends Attach once. Detach sends Detach, drops the reference and
// puts back the empty name.
TEST_F(AttachmentPlugin, SlotLoadsAndDetachesTheLibrary) {
  CAttachment slot;
  ASSERT_EQ(slot.Load(SynthPath().c_str(), cache), 1);
  EXPECT_EQ(slot.attached, 1);
  EXPECT_EQ(slot.module, module);
  EXPECT_STREQ(slot.GetName(), "Test Synth");
  EXPECT_STREQ(slot.fileName, "testsynth.hsp");
  EXPECT_EQ(slot.info.flags & AttachFlagWantNoteOff, AttachFlagWantNoteOff);
  EXPECT_EQ(log->attach, 1);
  EXPECT_EQ(RefCount(), 1);
  EXPECT_EQ(slot.SetParameter(3), 0);
  slot.Detach();
  EXPECT_EQ(log->detach, 1);
  EXPECT_EQ(RefCount(), 0);
  EXPECT_STREQ(slot.GetName(), "No Attachment");
  // Loading over a loaded slot detaches the old renderer first.
  ASSERT_EQ(slot.Load(SynthPath().c_str(), cache), 1);
  // This second load detaches first, so detach reaches 2 while the count stays at 1.
  ASSERT_EQ(slot.Load(SynthPath().c_str(), cache), 1);
  EXPECT_EQ(log->detach, 2);
  EXPECT_EQ(RefCount(), 1);
}

TEST_F(AttachmentPlugin, FailedLoadsLeaveTheSlotEmpty) {
  CAttachment slot;
  ASSERT_EQ(slot.Load(SynthPath().c_str(), cache), 1);
  EXPECT_EQ(slot.Load("", cache), 0);
  EXPECT_EQ(slot.Load(nullptr, cache), 0);
  EXPECT_EQ(slot.attached, 1);  // an empty path is refused before anything changes
  // A non-empty path that fails still leaves the earlier renderer detached and released.
  EXPECT_EQ(slot.Load((tolvtest::BinDir() + "/absent.hsp").c_str(), cache), 0);
  EXPECT_EQ(slot.attached, 0);
  EXPECT_EQ(RefCount(), 0);
  // A library without GetInfo gets a cache entry, but its reference is given back.
  EXPECT_EQ(slot.Load((tolvtest::BinDir() + "/nogetinfo.hsp").c_str(), cache), 0);
  EXPECT_EQ(slot.attached, 0);
  ASSERT_EQ(cache.GetCount(), 2);
  EXPECT_EQ(cache.GetEntry(1)->refCount, 0);  // released again
  EXPECT_STREQ(slot.GetName(), "No Attachment");
}

// Slot 2 takes the synth. Slots 0 and 1 hold built-in mixers, and unused slots report the empty
// name.
TEST_F(AttachmentPlugin, SongVoicesPlayThroughTheLibrary) {
  CSong song(services);
  song.waveMix = 1;
  song.Create(1, 1, 4, 1, 2);
  ASSERT_EQ(song.LoadAttachment(2, SynthPath().c_str()), 1);
  EXPECT_STREQ(song.GetAttachment(2)->GetName(), "Test Synth");
  EXPECT_STREQ(song.GetAttachment(0)->GetName(), "Stereo 32bit Interpolation Mixer");
  EXPECT_STREQ(song.GetAttachment(1)->GetName(), "NullMixer");
  EXPECT_STREQ(song.GetAttachment(7)->GetName(), "No Attachment");
  const uint8_t block[44] = {1, 2, 3};
  song.GetSample(0)->SetRawData(2, sizeof block, block);
  song.GetInstrument(0, 0, 0)->MapSample(0, -1, -1);

  CTrackBuilder conductor;
  // The conductor waits 1000, far past the ten ticks rendered, so the song keeps running through
  // the whole block.
  conductor.AddWait(1000);
  conductor.WriteTrackEnd();
  song.GetTrack(0)->FinishFrom(conductor);
  CTrackBuilder track;
  track.WriteInstrument(0, 0);
  track.WriteKeyOn(60, 127, 0);
  track.WriteAttachmentControl(0x20, 0x7F, 0);
  track.AddWait(4);
  track.WriteNoteCut(-1, 0);
  track.AddWait(4);
  track.WriteTrackEnd();
  song.GetTrack(1)->FinishFrom(track);
  ASSERT_EQ(song.Rewind(0), 1);
  song.SetAmplify(1.0);
  // This matches mixtest::AmplifyArgument(1.0): 2147483647 × 0.125, truncated.
  EXPECT_EQ(log->lastAmplify, 268435455);

  // Ten ticks cover four sounding ticks, the cut, and four more ticks of waiting.
  const int frames = 10 * song.samplesPerTick;
  ASSERT_GT(frames, 0);
  std::vector<int32_t> out(2 * static_cast<size_t>(frames));
  song.Render(out.data(), frames);
  EXPECT_EQ(log->noteOn, 1);
  EXPECT_EQ(log->control, 1);
  EXPECT_EQ(log->lastControlA, 0x20);
  EXPECT_EQ(log->lastControlB, 0x7F);
  EXPECT_EQ(log->noteOff, 1);  // the cut stopped the voice
  EXPECT_GE(log->pitch, 1);
  EXPECT_GT(log->framesRendered, 0);
  // The note sounds from the first frame until the cut, then nothing.
  const int32_t level = out[0];
  EXPECT_GT(level, 0);
  // Each frame adds outVolume × TestSynthLevel to both sides, so the level is a multiple of
  // TestSynthLevel.
  EXPECT_EQ(level % TestSynthLevel, 0);
  int sounding = 0;
  while (sounding < frames && out[2 * sounding] == level && out[2 * sounding + 1] == level) ++sounding;
  // Render runs only while the voice sounds, so its frame count equals the run of sounding frames:
  // four ticks, from key-on to the cut.
  EXPECT_EQ(sounding, log->framesRendered);
  EXPECT_EQ(sounding, 4 * song.samplesPerTick);
  for (int i = sounding; i < frames; ++i) ASSERT_EQ(out[2 * i], 0) << i;
}

}  // namespace
