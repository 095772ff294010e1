// The one binding of plug-in libraries: entries into typed fields with the
// required ones reported, the record's first word deciding the kind, and a
// refusal or close that clears every bound field and lets the library go,
// directly or as one user of the module cache.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/library/LibraryBinding.h"
#include "platform/library/ModuleCache.h"
#include "support/platform/FakeLibraries.h"

namespace {

int32_t Seven() { return 7; }
int32_t Add(int32_t a, int32_t b) { return a + b; }

const int32_t LoaderRecord[] = {256, 1};
const int32_t EffectRecord[] = {52, 2};
const void* LoaderInfo(int32_t) { return LoaderRecord; }
const void* EffectInfo(int32_t) { return EffectRecord; }
const void* NoRecord(int32_t) { return nullptr; }

template <typename F>
void* E(F* f) {
  return reinterpret_cast<void*>(f);
}

class LibraryBindingTest : public testing::Test {
 protected:
  void SetUp() override {
    libs.Add("loader.so", {{"GetInfo", E(&LoaderInfo)}, {"XSeven", E(&Seven)}, {"XAdd", E(&Add)}});
    libs.Add("effect.efctplug", {{"GetInfo", E(&EffectInfo)}});
    libs.Add("empty.so", {{"GetInfo", E(&NoRecord)}});
    libs.Add("bare.so");
  }
  FakeLibraries libs;
  ModuleHandle module = nullptr;
  PluginGetInfoFn getInfo = nullptr;
  int32_t (*seven)() = nullptr;
  int32_t (*add)(int32_t, int32_t) = nullptr;
};

TEST_F(LibraryBindingTest, EntriesGoIntoTheirFieldsAndTheRequiredOnesAreReported) {
  LibraryBinding binding(module, libs);
  ASSERT_TRUE(binding.Open("loader.so"));
  EXPECT_NE(module, nullptr);
  const LibraryEntry found[] = {{"Seven", seven, LibraryEntry::Required}, {"Add", add}};
  EXPECT_TRUE(binding.Bind(found, "X"));
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven(), 7);
  EXPECT_EQ(add(2, 3), 5);
  // A missing optional entry is only left empty; a missing required one
  // is reported, and the library stays open for the owner to decide.
  int32_t (*missing)() = &Seven;
  const LibraryEntry optional[] = {{"Missing", missing}};
  EXPECT_TRUE(binding.Bind(optional));
  EXPECT_EQ(missing, nullptr);
  const LibraryEntry required[] = {{"Seven", seven, LibraryEntry::Required},
                                   {"Gone", missing, LibraryEntry::Required}};
  EXPECT_FALSE(binding.Bind(required, "X"));
  EXPECT_NE(seven, nullptr);
  EXPECT_EQ(libs.OpenCount("loader.so"), 1);
  binding.Close();
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(seven, nullptr);
  EXPECT_EQ(add, nullptr);
  EXPECT_EQ(libs.OpenCount("loader.so"), 0);
}

TEST_F(LibraryBindingTest, TheRecordsFirstWordDecidesAndARefusalLetsTheLibraryGo) {
  struct Case {
    const char* path;
    bool accepted;  // as a kind that takes 52 or 88
  };
  const Case cases[] = {
      {"effect.efctplug", true}, {"loader.so", false}, {"empty.so", false}, {"bare.so", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    LibraryBinding binding(module, libs);
    ASSERT_TRUE(binding.Open(c.path));
    const LibraryEntry entries[] = {PluginInfoEntry(getInfo), {"XSeven", seven}};
    binding.Bind(entries);
    const void* record = binding.ReadRecord(getInfo, {52, 88});
    EXPECT_EQ(module != nullptr, c.accepted);
    EXPECT_EQ(getInfo != nullptr, c.accepted);
    EXPECT_EQ(seven, nullptr);
    EXPECT_EQ(libs.OpenCount(c.path), c.accepted ? 1 : 0);
    EXPECT_EQ(record, c.accepted ? static_cast<const void*>(EffectRecord) : nullptr);
    binding.Close();
    EXPECT_EQ(getInfo, nullptr);
  }
  // An owner that keeps no GetInfo of its own.
  LibraryBinding loader(module, libs);
  ASSERT_TRUE(loader.Open("loader.so"));
  EXPECT_EQ(loader.ReadRecord({256}), LoaderRecord);
  EXPECT_EQ(libs.OpenCount("loader.so"), 1);
  loader.Close();
  EXPECT_FALSE(loader.Open("absent.so"));
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(libs.TotalOpens(), libs.TotalCloses());
}

TEST_F(LibraryBindingTest, ANewViewClearsTheOwnersTableWhenItLetsTheLibraryGo) {
  const LibraryEntry entries[] = {{"XSeven", seven}, {"XAdd", add}};
  {
    LibraryBinding binding(module, libs);
    ASSERT_TRUE(binding.Open("loader.so"));
    binding.Bind(entries);
  }
  // The view that bound them is gone: the library and entries stay.
  EXPECT_EQ(libs.OpenCount("loader.so"), 1);
  ASSERT_NE(add, nullptr);
  LibraryBinding(module, libs).Close(entries);
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(seven, nullptr);
  EXPECT_EQ(add, nullptr);
  EXPECT_EQ(libs.OpenCount("loader.so"), 0);
}

TEST_F(LibraryBindingTest, ThroughTheCacheAUserIsCountedAndReleased) {
  CModuleCache cache(libs);
  ModuleHandle other = nullptr;
  LibraryBinding first(module, cache);
  LibraryBinding second(other, cache);
  ASSERT_TRUE(first.Open("effect.efctplug"));
  ASSERT_TRUE(second.Open("effect.efctplug"));
  EXPECT_EQ(module, other);
  EXPECT_EQ(cache.GetEntry(0)->refCount, 2);
  const LibraryEntry entries[] = {PluginInfoEntry(getInfo)};
  first.Bind(entries);
  EXPECT_EQ(first.ReadRecord(getInfo, {52}), EffectRecord);
  EXPECT_EQ(second.ReadRecord({256}), nullptr);  // refused: one user less
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(cache.GetEntry(0)->refCount, 1);
  first.Close();
  EXPECT_EQ(getInfo, nullptr);
  EXPECT_EQ(cache.GetEntry(0)->refCount, 0);
  // The cache keeps the library until it frees them all.
  EXPECT_EQ(libs.OpenCount("effect.efctplug"), 1);
  cache.FreeAll();
  EXPECT_EQ(libs.OpenCount("effect.efctplug"), 0);
}

}  // namespace
