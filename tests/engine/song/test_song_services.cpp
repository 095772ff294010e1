// What a song reaches above the engine comes with the services it is given;
// a song given none has the standalone ones.
#include <gtest/gtest.h>

#include "engine/song/Song.h"
#include "engine/song/SongServices.h"
#include "platform/library/ModuleCache.h"
#include "support/platform/FakeLibraries.h"

namespace {

TEST(SongServices, ASongGivenNoneHasTheStandaloneOnes) {
  const SongServices& standalone = SongServices::Standalone();
  EXPECT_EQ(standalone.loaders, nullptr);
  EXPECT_EQ(standalone.instrumentFiles, nullptr);
  EXPECT_EQ(standalone.capture, nullptr);
  EXPECT_NE(standalone.libraries, nullptr);
  EXPECT_DOUBLE_EQ(standalone.mixingAmp, 1.0);
  CSong plain;
  EXPECT_EQ(&plain.Services(), &standalone);
  SongServices given;
  CSong song(given);
  EXPECT_EQ(&song.Services(), &given);
  EXPECT_EQ(song.services, &given);  // the record's field, as plug-ins see it
}

// The cache the services name replaces the standalone one; without one the
// standalone cache serves.
TEST(SongServices, AGivenCacheReplacesTheStandaloneOne) {
  FakeLibraries libs;
  CModuleCache mine(libs);
  CModuleCache& fallback = SongServices::Standalone().Libraries();
  SongServices services;
  services.libraries = &mine;
  EXPECT_EQ(&services.Libraries(), &mine);
  services.libraries = nullptr;
  EXPECT_EQ(&services.Libraries(), &fallback);
}

}  // namespace
