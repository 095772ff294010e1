#pragma once
// Loads a byte buffer through a reader's memory entry into a fresh song and,
// when it loads, checks the streams it wrote.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "LoaderInfo.h"
#include "engine/song/Song.h"
#include "support/StreamValidator.h"

namespace tolvtest {

using MemoryReader = int32_t (*)(CSong*, const uint8_t*, size_t, int32_t);

// The reader must return `expect`; a song that loads (0) validates.
inline std::unique_ptr<CSong> LoadBytes(MemoryReader reader, const std::vector<uint8_t>& bytes,
                                        int expect = 0) {
  auto song = std::make_unique<CSong>();
  EXPECT_EQ(reader(song.get(), bytes.data(), bytes.size(), LoadFlagAll), expect);
  if (expect == 0) {
    EXPECT_TRUE(ValidateSongTracks(*song));
  }
  return song;
}

}  // namespace tolvtest
