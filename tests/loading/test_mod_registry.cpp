// The MOD reader behind the loader registry: bound to "loadmod", chosen by
// extension in any case or by FormatMod, and never taking a header probe.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "LoaderInfo.h"
#include "engine/song/Song.h"
#include "loading/LoaderList.h"
#include "loading/ModFixture.h"
#include "loading/mod/ModReader.h"
#include "support/StreamValidator.h"
#include "support/TestPaths.h"

TEST(ModRegistry, BoundToLoadmodFoundByExtensionAndFormat) {
  auto list = std::make_unique<CLoaderList>();
  ASSERT_EQ(list->AddExtension("mod", "loadmod"), 1);
  CLoader* loader = list->Get(0);
  ASSERT_NE(loader, nullptr);
  EXPECT_STREQ(loader->info.title, "Halvoran MOD Loader");
  EXPECT_STREQ(loader->info.name, "MOD Loader");
  EXPECT_STREQ(loader->info.extensions, "mod");
  EXPECT_EQ(loader->info.streaming, 0);
  EXPECT_EQ(list->FindByFormat(FormatMod), loader);
  EXPECT_EQ(loader->Send(LoaderMsgGetFormat, 0, 0), FormatMod);

  // No header probe: MOD files are found by their extension.
  modtest::TinyMod m;
  std::vector<uint8_t> bytes = m.Bytes();
  uint8_t header[LoaderFileHeaderBytes + 1] = {};
  memcpy(header, bytes.data(), LoaderFileHeaderBytes);
  LoaderFileInfo info{};
  EXPECT_EQ(loader->Send(LoaderMsgProbeFile, intptr_t(header), intptr_t(&info)), 0);
  EXPECT_EQ(list->ProbeFile(header, &info), 0);

  auto song = std::make_unique<CSong>();
  std::string upper = m.Write(tolvtest::TestDir() + "/registry_song.MOD");
  EXPECT_EQ(list->OpenSong(song.get(), upper.c_str(), 0, LoadFlagAll), 0);
  EXPECT_TRUE(tolvtest::ValidateSongTracks(*song));
  EXPECT_EQ(list->OpenSong(song.get(), upper.c_str(), FormatMod, LoadFlagAll), 0);
  std::string other = m.Write(tolvtest::TestDir() + "/registry_song.bin");
  EXPECT_EQ(list->OpenSong(song.get(), other.c_str(), 0, LoadFlagAll), 1);
  // Chosen by format id, the reader loads whatever the file is called.
  EXPECT_EQ(list->OpenSong(song.get(), other.c_str(), FormatMod, LoadFlagAll), 0);
  EXPECT_EQ(list->GetActive(), nullptr);
}
