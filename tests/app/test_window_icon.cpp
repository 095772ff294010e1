// The window icon read from the built sheet: its size, the transparent
// corners, opaque colours of the palette, and files that are no icon.
#include <gtest/gtest.h>

#include "player/app/WindowIcon.h"
#include "support/Scratch.h"
#include "support/TestPaths.h"

namespace {

TEST(WindowIcon, BuiltSheetIsA32PixelTileWithTransparentCorners) {
  WindowIcon icon;
  ASSERT_TRUE(LoadWindowIcon(tolvtest::RunDir() + "/" + WindowIconName, icon));
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  ASSERT_EQ(icon.argb.size(), 32u * 32u);
  for (size_t corner : {0u, 31u, 31u * 32u, 32u * 32u - 1u}) EXPECT_EQ(icon.argb[corner], 0u) << corner;
  // The tile is opaque inside; its edge is palette entry 23 (4a6f8d).
  EXPECT_EQ(icon.argb[16 * 32 + 16] >> 24, 0xFFu);
  EXPECT_EQ(icon.argb[16 * 32 + 0], 0xFF4A6F8Du);
}

TEST(WindowIcon, MissingOrForeignFilesGiveNoIcon) {
  const std::string dir = tolvtest::ScratchDir("icon");
  const std::string text = dir + "/text.bmp";
  tolvtest::WriteBytes(text, "not a bitmap at all, just some words");
  for (const std::string& path : {dir + "/missing.bmp", text, dir}) {
    WindowIcon icon;
    icon.width = 5;
    EXPECT_FALSE(LoadWindowIcon(path, icon)) << path;
    EXPECT_EQ(icon.width, 0);
    EXPECT_TRUE(icon.argb.empty());
  }
}

}  // namespace
