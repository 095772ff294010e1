#pragma once
// What the water (ripple) and the tunnel (burrow) share. Each library keeps
// one TextureClass (its table, palette reservation, texture sprite and the
// 128 x 128 texture read back from the screen) and gives each instance a
// TextureSettings. The distortions themselves live in the libraries.
#include <cstdint>

#include "CallBackTable.h"
#include "plugins/demos/common/ClassStarts.h"
#include "plugins/demos/common/FrameView.h"

constexpr int32_t TextureSize = 128;
// The per-pixel tables cover an area of at most this size.
constexpr int32_t TableWidth = 640, TableHeight = 480;
constexpr int32_t TexturePaletteCount = 48;

struct TextureClass {
  CallBackTable* host = nullptr;
  int32_t paletteFirst = -1;  // -1 while no class start succeeded
  uint8_t paletteBefore[256 * 4] = {};
  uint8_t paletteWithTexture[256 * 4] = {};
  SpriteArray* sprites = nullptr;
  uint8_t texture[TextureSize][TextureSize] = {};

  // Reserves 48 palette entries, loads file's colours into them and its top
  // left 128 x 128 pixels as the texture sprite. 1, or 0 (nothing kept).
  // A library in two slots starts twice: the second start only counts.
  int32_t Start(const char* file);
  // Undoes only what Start did, at the end of the last start.
  void End();
  // The class messages: start with file, end, keep the services table.
  // The end and the table answer `answer`.
  intptr_t ClassMessage(int32_t message, intptr_t a, const char* file, intptr_t answer);

 private:
  int32_t StartOnce(const char* file);
  void EndLast();
  ClassStarts starts;
};

struct TextureSettings {
  int32_t x = 0, y = 0;
  int32_t width = 640, height = 464;
  int8_t threshold = 16;
  int8_t thresholdLevel = 0;
  int8_t demoSpeed = 1;
  uint8_t waveMode = 0;
  uint8_t levelL = 0, levelR = 0;
  int8_t levelHistory[TextureSize] = {};
  uint8_t captureCount = 0;
  uint8_t paletteToggle = 0;
};

// A level shifted right, 0 for counts of 8 and more (levels are 0 ... 127).
inline int32_t ShiftLevel(int32_t level, int32_t count) { return count >= 8 ? 0 : level >> count; }

// Loudness per channel of an interleaved stereo block: the mean of
// |s >> 5| over the frames, 127 when outside 0 ... 127; both 0 without a
// block.
void MeasureLevel(const int16_t* block, int32_t frames, uint8_t& left, uint8_t& right);

// During an instance's first three captures: the texture sprite drawn at
// (256, 176) and read back into the class's texture. Skipped on a frame
// too small to hold the square.
void CaptureTexture(TextureClass& cls, TextureSettings& s, const FrameView& view);

// The playing block's levels into s (GetSong is asked as the player expects).
void ReadLevels(const TextureClass& cls, TextureSettings& s);

// Rows and columns of the area that lie in the frame and in the tables:
// area pixel (c, r) for c in [c0, c1), r in [r0, r1) is screen (x + c, y + r).
struct AreaSpan {
  int32_t c0, c1, r0, r1;
  bool Empty() const { return c0 >= c1 || r0 >= r1; }
};
AreaSpan VisibleArea(const TextureSettings& s, const FrameView& view);

// The two setting lines at (256, 6) and (256, 12).
void DrawSettingTexts(const TextureClass& cls, const TextureSettings& s, const FrameView& view);
// The level graph in colour 15 at the area's corner; wave (water) adds the
// wave table's curve. Moves the level history on by one entry.
void DrawLevelGraph(TextureSettings& s, const FrameView& view, const int8_t* wave);

// The shared keys (I, K, L, M, N, O with or without Ctrl).
void TextureKey(TextureClass& cls, TextureSettings& s, int32_t key);
