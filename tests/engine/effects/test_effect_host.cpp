// The effect host against fixture libraries of both protocols built beside
// the tests (the working directory holds them, so bare names find them).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/effects/EffectLibraries.h"
#include "engine/effects/EffectPlugin.h"
#include "engine/effects/EffectSlot.h"
#include "engine/song/SongServices.h"
#include "platform/library/DynamicLibrary.h"
#include "support/Scratch.h"

namespace {

// The plug-ins here count their libraries in the cache of a song given no
// services.
CModuleCache& Libraries() { return SongServices::Standalone().Libraries(); }

// Reads a fixture's probe entry through a handle of our own, so that it can
// be read after the host has let the library go.
int32_t Probe(const char* library, const char* entry) {
  // Probe opens the library itself through the system loader rather than the song's cache, so the
  // reading does not depend on the host still holding the module. -1000 marks either a library
  // that will not open or a missing entry.
  IDynamicLibraries& libs = SystemLibraries();
  ModuleHandle module = libs.Open(library);
  if (!module) return -1000;
  auto fn = reinterpret_cast<int32_t (*)()>(libs.Symbol(module, entry));
  const int32_t value = fn ? fn() : -1000;
  // The probe value was read before this Close, which balances the Open above.
  libs.Close(module);
  return value;
}

// Ramp fills 2 * frames interleaved samples with alternating signs and nonzero values, so doubling
// and offsets stay visible: index 0 gives 5, index 1 gives -42, index 2 gives 79.
std::vector<int32_t> Ramp(int frames) {
  std::vector<int32_t> block(2 * frames);
  for (int i = 0; i < 2 * frames; ++i) block[i] = (i % 2 ? -1 : 1) * (i * 37 + 5);
  return block;
}

std::string Describe(CEffectSlot& slot) {
  char text[EffectDescribeTextSize];
  // The 'z' fill makes any part of the buffer that DescribeParams did not overwrite show up in the
  // compared text, instead of leftover zeroes that could pass for an end.
  std::memset(text, 'z', sizeof text);
  slot.DescribeParams(text);
  return text;
}

// The fields are the name given to Load, the expected result (1 loaded, 0 refused), and whether a
// loaded library must report the export protocol.
struct LoadCase {
  const char* name;
  int32_t result;
  bool exportProtocol;
};

class LoadTable : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTable, LoadsOrRefuses) {
  const LoadCase& c = GetParam();
  CEffectPlugin plugin;
  EXPECT_EQ(plugin.Load(c.name, Libraries()), c.result) << c.name;
  EXPECT_EQ(plugin.loaded, c.result);
  if (c.result) {
    EXPECT_EQ(plugin.IsExport(), c.exportProtocol);
    // An export library has both records at 88 bytes. A message library has a 52-byte info record,
    // and its export record stays at size 0.
    EXPECT_EQ(plugin.info.size, c.exportProtocol ? 88 : 52);
    EXPECT_EQ(plugin.exportInfo.size, c.exportProtocol ? 88 : 0);
  } else {
    // After a refusal the module, names, both records and both function pointers are all cleared,
    // so a failed plug-in looks like one never loaded.
    EXPECT_EQ(plugin.module, nullptr);
    EXPECT_STREQ(plugin.displayName, "");
    EXPECT_EQ(plugin.info.size, 0);
    EXPECT_EQ(plugin.exportInfo.size, 0);
    EXPECT_EQ(plugin.process, nullptr);
    EXPECT_EQ(plugin.effectSt, nullptr);
    // A refused plug-in binds nothing.
    CEffectSlot slot;
    plugin.Bind(1, slot);
    EXPECT_FALSE(slot.IsBound());
  }
}

// Plain names of each protocol load, and so does an upper-case name. Fixtures built with a
// FIXTURE_* definition fail a check. Names with a path, another extension, no stem, or nothing at
// all are refused.
INSTANTIATE_TEST_SUITE_P(
    Libraries, LoadTable,
    ::testing::Values(LoadCase{"fx_gain2.efctplug", 1, false}, LoadCase{"fx_export.efctplug", 1, true},
                      LoadCase{"FX_GAIN2.EFCTPLUG", 1, false},            // case-insensitive fallback
                      LoadCase{"fx_export_badsize.efctplug", 0, false},   // record of 60 bytes
                      LoadCase{"fx_export_noeffect.efctplug", 0, false},  // no "Effect" export
                      LoadCase{"fx_msg_noinit.efctplug", 0, false},       // Init answers 0
                      LoadCase{"fx_msg_noprocess.efctplug", 0, false},    // no process function
                      LoadCase{"missing.efctplug", 0, false},
                      // Only bare names with the extension, never a path.
                      LoadCase{"./fx_gain2.efctplug", 0, false},
                      LoadCase{"../tests/fx_gain2.efctplug", 0, false},
                      LoadCase{"..\\tests\\fx_gain2.efctplug", 0, false}, LoadCase{"fx_gain2.so", 0, false},
                      LoadCase{"fx_gain2", 0, false}, LoadCase{".efctplug", 0, false},
                      LoadCase{"", 0, false}));

// Names are accepted in any letter case when they are bare and end in the extension. Null,
// absolute paths, a drive prefix, a second extension and a 200-character stem are rejected, and
// ResolveEffectLibrary refuses an absolute path.
TEST(EffectLibraryName, OnlyBareNamesWithTheExtension) {
  EXPECT_TRUE(IsEffectLibraryName("echofold.efctplug"));
  EXPECT_TRUE(IsEffectLibraryName("Default.EfctPlug"));
  EXPECT_FALSE(IsEffectLibraryName(nullptr));
  EXPECT_FALSE(IsEffectLibraryName("/usr/lib/echofold.efctplug"));
  EXPECT_FALSE(IsEffectLibraryName("C:echofold.efctplug"));
  EXPECT_FALSE(IsEffectLibraryName("echofold.efctplug.so"));
  EXPECT_FALSE(IsEffectLibraryName((std::string(200, 'a') + ".efctplug").c_str()));
  std::string path;
  EXPECT_FALSE(ResolveEffectLibrary("/etc/passwd", path));
}

// A library the user chose opens at its path, in any folder and under any
// name, where Load refuses every path; only a regular file is opened (a
// pipe would block the open).
TEST(EffectHost, AChosenLibraryOpensWhereItLies) {
  namespace fs = std::filesystem;
  // The scratch folder holds renamed copies, a text file, a FIFO and a folder. Each carries the
  // extension, so only LoadFile's own checks can refuse them.
  const std::string dir = tolvtest::ScratchDir("chosen");
  const std::string gain = dir + "/chosen_gain.efctplug", exported = dir + "/chosen export.hep";
  fs::copy_file(tolvtest::TestDir() + "/fx_gain2.efctplug", gain);
  fs::copy_file(tolvtest::TestDir() + "/fx_export.efctplug", exported);
  tolvtest::WriteBytes(dir + "/text.efctplug", "not a library");
  // mkfifo must succeed, or the pipe case would merely test a missing file.
  ASSERT_EQ(mkfifo((dir + "/pipe.efctplug").c_str(), 0600), 0);
  fs::create_directory(dir + "/folder.efctplug");
  struct Case {
    std::string path;
    int32_t result;
    const char* name;
  } cases[] = {
      {gain, 1, "GAIN X2"},
      {exported, 1, "EXPORT TEST"},
      {dir + "/missing.efctplug", 0, ""},
      {dir + "/text.efctplug", 0, ""},
      {dir + "/pipe.efctplug", 0, ""},
      {dir + "/folder.efctplug", 0, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CEffectPlugin plugin;
    EXPECT_EQ(plugin.LoadFile(c.path.c_str(), Libraries()), c.result);
    EXPECT_STREQ(plugin.displayName, c.name);
    // fileName keeps only the last path component, e.g. "chosen export.hep", and stays empty on a
    // refusal.
    EXPECT_STREQ(plugin.fileName, c.result ? fs::path(c.path).filename().c_str() : "");
    // Load refuses the same path every time, even for files that LoadFile accepts.
    EXPECT_EQ(CEffectPlugin().Load(c.path.c_str(), Libraries()), 0) << "a path from a song is refused";
  }
  EXPECT_EQ(CEffectPlugin().LoadFile(nullptr, Libraries()), 0);
  // Libraries are cached by their base name: a chosen file named as one
  // loaded before is that one.
  CEffectPlugin first;
  // This puts the real gain library in the cache under "fx_gain2.efctplug".
  ASSERT_EQ(first.Load("fx_gain2.efctplug", Libraries()), 1);
  fs::create_directory(dir + "/other");
  fs::copy_file(tolvtest::TestDir() + "/fx_export.efctplug", dir + "/other/fx_gain2.efctplug");
  CEffectPlugin chosen;
  // The file copied here holds the export fixture, yet the plug-in reports "GAIN X2". The cache
  // hands back the library that first loaded under that base name instead of opening the copy.
  ASSERT_EQ(chosen.LoadFile((dir + "/other/fx_gain2.efctplug").c_str(), Libraries()), 1);
  EXPECT_STREQ(chosen.displayName, "GAIN X2");
}

TEST(EffectHost, LoadNamesAndNullRefusal) {
  CEffectPlugin plugin;
  // A null name is refused. The later loads reuse this object, so each Load replaces what was
  // loaded before.
  EXPECT_EQ(plugin.Load(nullptr, Libraries()), 0);
  ASSERT_EQ(plugin.Load("fx_export.efctplug", Libraries()), 1);
  EXPECT_STREQ(plugin.displayName, "EXPORT TEST");
  EXPECT_STREQ(plugin.fileName, "fx_export.efctplug");
  // The export record's texts reach the message-protocol copy.
  EXPECT_STREQ(plugin.info.name, "EXPORT TEST");
  EXPECT_STREQ(plugin.info.author, "tests");
  EXPECT_STREQ(plugin.info.description, "parameter echo");
  ASSERT_EQ(plugin.Load("fx_gain2.efctplug", Libraries()), 1);
  EXPECT_STREQ(plugin.displayName, "GAIN X2");
  EXPECT_STREQ(plugin.fileName, "fx_gain2.efctplug");
  // A null handle still reaches the fixture's Proc, which answers its kParamCount of 2.
  EXPECT_EQ(plugin.Message(nullptr, EffectMsgGetParamCount), 2);
}

TEST(EffectHost, MessageProtocolGainProcessesInPlace) {
  CEffectPlugin plugin;
  ASSERT_EQ(plugin.Load("fx_gain2.efctplug", Libraries()), 1);
  CEffectSlot slot;
  // Bind creates an instance, records the tag and the plug-in, and sets each parameter to its
  // default.
  plugin.Bind(7, slot);
  ASSERT_TRUE(slot.IsBound());
  EXPECT_EQ(slot.tag, 7);
  EXPECT_EQ(slot.plugin, &plugin);
  // Defaults on bind, through the plug-in's own messages.
  EXPECT_EQ(slot.GetParam(0), 0x1588);
  EXPECT_EQ(slot.GetParam(1), 0x7F);
  EXPECT_EQ(slot.ParamCount(), 2);

  std::vector<int32_t> block = Ramp(100), original = block;
  // The same pointer serves as source and destination, and the fixture writes src * 2. Each of the
  // 200 samples therefore ends doubled, e.g. 5 becomes 10 and -42 becomes -84.
  slot.Process(block.data(), 100);
  for (size_t i = 0; i < block.size(); ++i) ASSERT_EQ(block[i], original[i] * 2) << i;
  // Nothing happens for an empty or negative length.
  slot.Process(block.data(), 0);
  slot.Process(block.data(), -5);
  // block[2] must still be 79 * 2 = 158 after the 0 and -5 frame calls.
  EXPECT_EQ(block[2], original[2] * 2);

  // Each parameter prints as its name, a colon, the value in hex right-aligned to eight
  // characters, and a space. -1 lies within DEPTH's bounds of -256 to 255, so it is kept and
  // prints as its 32-bit pattern FFFFFFFF.
  EXPECT_EQ(Describe(slot), "BUF:    1588 DEPTH:      7F ");
  slot.SetParam(1, -1);
  EXPECT_EQ(Describe(slot), "BUF:    1588 DEPTH:FFFFFFFF ");
}

TEST(EffectHost, ExportProtocolDefaultsClampingAndProcess) {
  CEffectPlugin plugin;
  ASSERT_EQ(plugin.Load("fx_export.efctplug", Libraries()), 1);
  CEffectSlot slot;
  // For an export library Bind copies the defaults into slot.values: 5512, 127, and 0 for the
  // unnamed third parameter.
  plugin.Bind(-1, slot);
  ASSERT_TRUE(slot.IsBound());
  EXPECT_EQ(slot.values[0], 5512);
  EXPECT_EQ(slot.values[1], 127);
  EXPECT_EQ(slot.values[2], 0);

  struct Set {
    int32_t index, value, answer, expected0;
  };
  // 30000 clamps to the maximum of 22050, -5 clamps to the minimum of 8, and 100 is kept. Indexes
  // 3, -1 and INT32_MIN are out of range: they answer 0 and leave parameter 0 at 100.
  for (const Set& s : {Set{0, 30000, 1, 22050}, Set{0, -5, 1, 8}, Set{0, 100, 1, 100}, Set{3, 1000, 0, 100},
                       Set{-1, 1000, 0, 100}, Set{INT32_MIN, 1, 0, 100}}) {
    EXPECT_EQ(slot.SetParam(s.index, s.value), s.answer) << s.index;
    EXPECT_EQ(slot.values[0], s.expected0) << s.index;
  }
  EXPECT_EQ(slot.GetParam(0), 100);
  EXPECT_EQ(slot.GetParam(3), 0);
  EXPECT_EQ(slot.GetParam(-1), 0);
  // The span is max minus min: 22050 - 8 = 22042, and 255 - (-256) = 511. An out-of-range index
  // gives 0.
  EXPECT_EQ(slot.GetParamSpan(0), 22042);
  EXPECT_EQ(slot.GetParamSpan(1), 511);
  EXPECT_EQ(slot.GetParamSpan(5), 0);

  // Bounds and names of the emulation, invalid indexes and selectors answer 0.
  EXPECT_EQ(plugin.GetParamBound(0, EffectBoundMin), 8);
  EXPECT_EQ(plugin.GetParamBound(0, EffectBoundMax), 22050);
  EXPECT_EQ(plugin.GetParamBound(1, EffectBoundDefault), 127);
  // Selector 3 lies past min, max and default, so the answer is 0.
  EXPECT_EQ(plugin.GetParamBound(1, 3), 0);
  EXPECT_EQ(plugin.GetParamBound(-1, 0), 0);
  EXPECT_STREQ(plugin.GetParamName(1), "DEPTH");
  EXPECT_STREQ(plugin.GetParamName(2), "");
  // Index 2 has an empty name and answers "". Only an index past the three parameters gives
  // nullptr.
  EXPECT_EQ(plugin.GetParamName(3), nullptr);
  // The count of 3 includes the unnamed parameter. GetProcess gives 0 because an export library
  // runs through EffectSt.
  EXPECT_EQ(plugin.Message(nullptr, EffectMsgInit), 1);
  EXPECT_EQ(plugin.Message(nullptr, 2), 1);
  EXPECT_EQ(plugin.Message(nullptr, EffectMsgGetParamCount), 3);
  EXPECT_EQ(plugin.Message(nullptr, EffectMsgGetProcess), 0);
  char buffer[EffectDescribeBufferSize] = {};
  EXPECT_EQ(slot.Message(EffectMsgDescribe, 0, reinterpret_cast<intptr_t>(buffer)), 0);

  // EffectSt receives the slot's three values; the block is processed in place.
  slot.SetParam(0, 5512);
  std::vector<int32_t> block = Ramp(64), original = block;
  slot.Process(block.data(), 64);
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(block[2 * i], original[2 * i] + 5512);
    ASSERT_EQ(block[2 * i + 1], original[2 * i + 1] + 127);
  }
  // The fixture's Effect entry only counts its calls; EffectSt handled the block.
  EXPECT_EQ(Probe("fx_export.efctplug", "FixtureEffectCalls"), 0);  // never called

  // The host formats every text of an export library.
  EXPECT_EQ(Describe(slot), "BUF:    1588 DEPTH:      7F ");
}

TEST(EffectHost, UnboundSlotIsInert) {
  CEffectSlot slot;
  EXPECT_FALSE(slot.IsBound());
  // On an unbound slot every operation answers 0 or does nothing, and both describe calls write
  // "NOTHING".
  EXPECT_EQ(Describe(slot), "NOTHING");
  char one[EffectDescribeBufferSize];
  slot.DescribeParam(0, one);
  EXPECT_STREQ(one, "NOTHING");
  EXPECT_EQ(slot.GetParam(0), 0);
  EXPECT_EQ(slot.SetParam(0, 1), 0);
  EXPECT_EQ(slot.GetParamSpan(0), 0);
  EXPECT_EQ(slot.Message(EffectMsgGetParamCount, 0, 0), 0);
  std::vector<int32_t> block = Ramp(8), original = block;
  slot.Process(block.data(), 8);
  EXPECT_EQ(block, original);
  // Attaching null, or a plug-in that never loaded, leaves the slot unbound. The unloaded
  // plug-in's Message answers 0.
  slot.Attach(nullptr);
  EXPECT_FALSE(slot.IsBound());
  CEffectPlugin unloaded;
  slot.Attach(&unloaded);
  EXPECT_FALSE(slot.IsBound());
  EXPECT_EQ(unloaded.Message(nullptr, EffectMsgGetParamCount), 0);
}

class CreateFails : public ::testing::TestWithParam<const char*> {};

// When Create returns null, the slot must keep bound at 0 and handle null for both protocols.
TEST_P(CreateFails, LeavesTheSlotUnbound) {
  CEffectPlugin plugin;
  ASSERT_EQ(plugin.Load(GetParam(), Libraries()), 1);
  CEffectSlot slot;
  plugin.Bind(3, slot);
  EXPECT_FALSE(slot.IsBound());
  EXPECT_EQ(slot.bound, 0);
  EXPECT_EQ(slot.handle, nullptr);
  std::vector<int32_t> block = Ramp(16), original = block;
  slot.Process(block.data(), 16);
  EXPECT_EQ(block, original);
  EXPECT_EQ(Describe(slot), "NOTHING");
  if (!plugin.IsExport()) {
    // The message fixture counts process calls made with a null handle; this must stay 0 after the
    // Process above.
    EXPECT_EQ(Probe(GetParam(), "FixtureNullProcess"), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Protocols, CreateFails,
                         ::testing::Values("fx_msg_nocreate.efctplug", "fx_export_nocreate.efctplug"));

class Lifetime : public ::testing::TestWithParam<const char*> {};

// FixtureLive counts the fixture's live instances, so each step checks when the host destroys
// them.
TEST_P(Lifetime, UnloadReloadAndRebindDestroyInstancesFirst) {
  const char* name = GetParam();
  auto plugin = std::make_unique<CEffectPlugin>();
  ASSERT_EQ(plugin->Load(name, Libraries()), 1);
  CEffectSlot a, b;
  plugin->Bind(0, a);
  plugin->Bind(1, b);
  EXPECT_EQ(Probe(name, "FixtureLive"), 2);
  // The count staying at 2 shows that the old instance was destroyed when the new one was created.
  plugin->Bind(2, a);  // binding again destroys the old instance
  EXPECT_EQ(Probe(name, "FixtureLive"), 2);

  // Unload destroys the instance of every slot it bound and unbinds those slots.
  plugin->Unload();
  EXPECT_FALSE(a.IsBound());
  EXPECT_FALSE(b.IsBound());
  EXPECT_EQ(Probe(name, "FixtureLive"), 0);

  ASSERT_EQ(plugin->Load(name, Libraries()), 1);
  plugin->Bind(0, a);
  EXPECT_EQ(Probe(name, "FixtureLive"), 1);
  // Loading into the same object, even the same library, clears existing bindings first.
  ASSERT_EQ(plugin->Load(name, Libraries()), 1);  // a reload unbinds as well
  EXPECT_FALSE(a.IsBound());
  EXPECT_EQ(Probe(name, "FixtureLive"), 0);

  // A failed load of another library leaves nothing bound either.
  plugin->Bind(0, a);
  // The failed load still clears the old binding before failing.
  EXPECT_EQ(plugin->Load("missing.efctplug", Libraries()), 0);
  EXPECT_FALSE(a.IsBound());
  EXPECT_EQ(Probe(name, "FixtureLive"), 0);

  // A plug-in destroyed before its slot leaves the slot unbound.
  ASSERT_EQ(plugin->Load(name, Libraries()), 1);
  plugin->Bind(0, b);
  // Destroying the plug-in tears its slots down as Unload does. The later b.Unbind must not reach
  // the freed plug-in.
  plugin.reset();
  EXPECT_FALSE(b.IsBound());
  EXPECT_EQ(Probe(name, "FixtureLive"), 0);
  b.Unbind();  // harmless
}

// When the slot goes out of scope first, its instance is destroyed and it leaves the plug-in, so
// Unload finds nothing of it to clear.
TEST_P(Lifetime, SlotDestroyedFirstLeavesThePluginUsable) {
  const char* name = GetParam();
  CEffectPlugin plugin;
  ASSERT_EQ(plugin.Load(name, Libraries()), 1);
  {
    CEffectSlot slot;
    plugin.Bind(0, slot);
    EXPECT_EQ(Probe(name, "FixtureLive"), 1);
  }
  EXPECT_EQ(Probe(name, "FixtureLive"), 0);
  plugin.Unload();  // no stale slot is touched
}

INSTANTIATE_TEST_SUITE_P(Protocols, Lifetime, ::testing::Values("fx_gain2.efctplug", "fx_export.efctplug"));

// Binding a slot that belongs to gain destroys gain's instance (its count falls to 0) and moves
// the slot. Unloading gain afterwards leaves the slot bound to exported.
TEST(EffectHost, MovingASlotToAnotherPlugin) {
  CEffectPlugin gain, exported;
  ASSERT_EQ(gain.Load("fx_gain2.efctplug", Libraries()), 1);
  ASSERT_EQ(exported.Load("fx_export.efctplug", Libraries()), 1);
  CEffectSlot slot;
  gain.Bind(0, slot);
  exported.Bind(1, slot);
  EXPECT_EQ(slot.plugin, &exported);
  EXPECT_EQ(Probe("fx_gain2.efctplug", "FixtureLive"), 0);
  gain.Unload();  // no longer a user: stays bound to the other
  EXPECT_TRUE(slot.IsBound());
  exported.Unload();
  EXPECT_FALSE(slot.IsBound());
}

// The export record's names fill nine characters with no terminator. Reading them stops at the
// field width.
TEST(EffectHost, UnterminatedExportNamesStayBounded) {
  CEffectPlugin plugin;
  ASSERT_EQ(plugin.Load("fx_export_longnames.efctplug", Libraries()), 1);
  EXPECT_STREQ(plugin.GetParamName(0), "ABCDEFGHI");
  EXPECT_STREQ(plugin.GetParamName(2), "STUVWXYZ0");
  CEffectSlot slot;
  plugin.Bind(0, slot);
  // Values keep their eight-character fields after the longer names, and the third parameter shows
  // its default of 0.
  EXPECT_EQ(Describe(slot), "ABCDEFGHI:    1588 JKLMNOPQR:      7F STUVWXYZ0:       0 ");
}

// Random parameters and indexes, negative ones included, never reach a
// plug-in with an index out of range, and values stay within their bounds.
class RandomParams : public ::testing::TestWithParam<const char*> {};

// count comes from the bound slot. Indexes are drawn from -4 to count + 4, and every seventh round
// from the whole int32 range.
TEST_P(RandomParams, StayInRange) {
  const char* name = GetParam();
  CEffectPlugin plugin;
  ASSERT_EQ(plugin.Load(name, Libraries()), 1);
  CEffectSlot slot;
  plugin.Bind(0, slot);
  const int32_t count = slot.ParamCount();
  std::mt19937 random(1234);
  std::uniform_int_distribution<int32_t> anyValue(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<int32_t> someIndex(-4, count + 4);
  std::vector<int32_t> block(2 * 256);
  for (int round = 0; round < 2000; ++round) {
    const int32_t index = round % 7 == 0 ? anyValue(random) : someIndex(random);
    const int32_t value = anyValue(random);
    const intptr_t answer = slot.SetParam(index, value);
    // Only out-of-range answers are pinned to 0; an in-range answer depends on the protocol.
    if (index < 0 || index >= count) {
      EXPECT_EQ(answer, 0);
    }
    slot.GetParam(index);
    slot.GetParamSpan(index);
    // anyValue % 4 keeps the sign of the dividend, so selectors from -3 to 3 reach GetParamBound.
    plugin.GetParamBound(index, anyValue(random) % 4);
    plugin.GetParamName(index);
    // Whatever value was set, each parameter must stay within the min and max it reports.
    for (int32_t i = 0; i < count; ++i) {
      const int32_t v = slot.GetParam(i);
      ASSERT_GE(v, plugin.GetParamBound(i, EffectBoundMin));
      ASSERT_LE(v, plugin.GetParamBound(i, EffectBoundMax));
    }
    // Dividing by 4 keeps doubling within int32: (2^31 - 1) / 4 = 536870911, which doubles to
    // 1073741822.
    for (int32_t& s : block) s = anyValue(random) / 4;
    // random() % 257 gives 0 to 256 frames, and 256 frames fill the 512-sample block exactly.
    slot.Process(block.data(), static_cast<int32_t>(random() % 257));
    char text[EffectDescribeTextSize];
    slot.DescribeParams(text);
    ASSERT_LT(std::strlen(text), static_cast<size_t>(EffectDescribeTextSize));
  }
  // Only the message fixture counts bad indexes. Zero means the host stopped every out-of-range
  // index before sending it.
  if (!plugin.IsExport()) {
    EXPECT_EQ(Probe(name, "FixtureBadIndex"), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Protocols, RandomParams,
                         ::testing::Values("fx_gain2.efctplug", "fx_export.efctplug"));

}  // namespace

namespace {

// A separately built library calls the slot's and the plug-in's operations
// by their slot order.
TEST(EffectHost, OperationTablesAcrossALibraryBoundary) {
  IDynamicLibraries& libs = SystemLibraries();
  // The caller is opened through the system loader by a relative path, so the effect-name rules do
  // not apply to it.
  ModuleHandle caller = libs.Open("./fx_slotcaller.so");
  ASSERT_NE(caller, nullptr);
  // The caller reads a table pointer from the start of the object it is given. These casts
  // therefore work only while CEffectSlot and CEffectPlugin begin with that table.
  auto slotCall = reinterpret_cast<intptr_t (*)(CEffectSlot*, int32_t, intptr_t, intptr_t, intptr_t)>(
      libs.Symbol(caller, "SlotCallByIndex"));
  auto pluginCall = reinterpret_cast<intptr_t (*)(CEffectPlugin*, int32_t, intptr_t, intptr_t)>(
      libs.Symbol(caller, "PluginCallByIndex"));
  auto describe = reinterpret_cast<void (*)(CEffectSlot*, char*)>(libs.Symbol(caller, "SlotDescribe"));
  auto boundFlag = reinterpret_cast<int32_t (*)(const CEffectSlot*)>(libs.Symbol(caller, "SlotBound"));
  auto boundPlugin =
      reinterpret_cast<const CEffectPlugin* (*)(const CEffectSlot*)>(libs.Symbol(caller, "SlotPlugin"));
  ASSERT_TRUE(slotCall && pluginCall && describe && boundFlag && boundPlugin);

  CEffectSlot slot;
  char text[EffectDescribeTextSize];
  // Even on an unbound slot, the typed-table describe writes "NOTHING", and the record's bound
  // field reads 0.
  describe(&slot, text);
  EXPECT_STREQ(text, "NOTHING");
  EXPECT_EQ(boundFlag(&slot), 0);

  CEffectPlugin plugin;
  ASSERT_EQ(plugin.Load("fx_export.efctplug", Libraries()), 1);
  plugin.Bind(-1, slot);
  EXPECT_EQ(boundFlag(&slot), 1);
  EXPECT_EQ(boundPlugin(&slot), &plugin);
  // Op 0 sends SetParam(0, 30000), which is clamped to 22050. Op 1 asks for the span of parameter
  // 1, which is 511.
  EXPECT_EQ(slotCall(&slot, 0, 0, 30000, 0), 1);  // SetParam
  EXPECT_EQ(slot.values[0], 22050);
  EXPECT_EQ(slotCall(&slot, 1, 1, 0, 0), 511);                 // GetParamSpan
  slotCall(&slot, 2, reinterpret_cast<intptr_t>(text), 0, 0);  // DescribeParams
  // 22050 is 0x5622, which prints as "    5622".
  EXPECT_STREQ(text, "BUF:    5622 DEPTH:      7F ");
  EXPECT_EQ(slotCall(&slot, 3, EffectMsgGetParam, 0, 0), 22050);                       // Message
  // The default bound is 5512, independent of the current value of 22050.
  EXPECT_EQ(pluginCall(&plugin, 0, 0, EffectBoundDefault), 5512);                      // GetParamBound
  EXPECT_STREQ(reinterpret_cast<const char*>(pluginCall(&plugin, 1, 1, 0)), "DEPTH");  // GetParamName
  describe(&slot, text);
  EXPECT_STREQ(text, "BUF:    5622 DEPTH:      7F ");
  libs.Close(caller);
}

}  // namespace

namespace {

// A plug-in whose count is out of all proportion is held to EffectMaxParams;
// a negative count means no parameters.
TEST(EffectHost, ParameterCountsAreBounded) {
  // Each case gives a fixture name, the expected ParamCount after binding, and the full
  // description.
  struct Case {
    const char* name;
    int32_t count;
    const char* text;
  };
  // The huge count is capped at EffectMaxParams, while the description shows only BUF and DEPTH. A
  // negative count gives 0 parameters and an empty text.
  for (const Case& c : {Case{"fx_msg_hugecount.efctplug", EffectMaxParams, "BUF:    1588 DEPTH:      7F "},
                        Case{"fx_msg_negcount.efctplug", 0, ""}}) {
    CEffectPlugin plugin;
    ASSERT_EQ(plugin.Load(c.name, Libraries()), 1) << c.name;
    CEffectSlot slot;
    plugin.Bind(0, slot);
    ASSERT_TRUE(slot.IsBound());
    EXPECT_EQ(slot.ParamCount(), c.count);
    EXPECT_EQ(Describe(slot), c.text);
    // With the count capped, index EffectMaxParams still lies out of range, so SetParam answers 0.
    EXPECT_EQ(slot.SetParam(EffectMaxParams, 1), 0);
    EXPECT_EQ(slot.GetParam(-1), 0);
  }
}

}  // namespace
