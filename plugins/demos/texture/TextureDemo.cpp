/*
 * Holds what the texture demos share: a class start that loads a bitmap into an allocated palette
 * block as a one-sprite sheet, and helpers each draw uses. The start saves the palette from before
 * and after the load. The class end restores the earlier palette and frees the block and sprite,
 * while key O swaps between the two saved palettes. Each draw copies the sprite into the frame and
 * reads it back into texture, for at most three frames. ReadLevels averages the playing block's
 * channel levels, and VisibleArea clips the area to the frame before the caller displaces pixels.
 * DrawSettingTexts and DrawLevelGraph then draw over the result.
 */
#include "TextureDemo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DemoInfo.h"
#include "HostExports.h"
#include "WinNumbers.h"
#include "plugins/demos/common/TextFit.h"

namespace {
// The texture is drawn at (256, 176) and read back from there.
constexpr int32_t CaptureX = 256, CaptureY = 176, CaptureFrames = 3;
constexpr uint8_t GraphColour = 15;
constexpr size_t PaletteBytes = 256 * 4;

void ApplyPalette(CallBackTable* host) {
  if (host && host->palette && host->SetScreenPalette) host->SetScreenPalette(host->palette);
}
}  // namespace

int32_t TextureClass::Start(const char* file) {
  return starts.Start([&] { return StartOnce(file) != 0; });
}

void TextureClass::End() {
  starts.End([&] { EndLast(); });
}

intptr_t TextureClass::ClassMessage(int32_t message, intptr_t a, const char* file, intptr_t answer) {
  // StaticCreate answers with Start's result and StaticDestroy ends the class. Every other message
  // stores a as the host and answers with the given answer.
  if (message == DemoMsgStaticCreate) return Start(file);
  if (message == DemoMsgStaticDestroy)
    End();
  else
    host = reinterpret_cast<CallBackTable*>(a);
  return answer;
}

int32_t TextureClass::StartOnce(const char* file) {
  if (!host || !host->AllocPalette || !host->palette || !host->LoadSpriteSheet || !host->NewSprites ||
      !host->CutSprite)
    return 0;
  const int32_t first = host->AllocPalette(TexturePaletteCount);
  // The whole block of TexturePaletteCount entries must end at or before index 256.
  if (first < 0 || first + TexturePaletteCount > 256) return 0;
  // Saved before the load, so EndLast and key O can bring it back.
  std::memcpy(paletteBefore, host->palette, PaletteBytes);
  if (!host->LoadSpriteSheet(file, first)) {
    if (host->FreePalette) host->FreePalette(first);
    return 0;
  }
  if (host->LoadBmpPalette)
    host->LoadBmpPalette(file, host->palette + size_t(first) * 4, first, TexturePaletteCount);
  ApplyPalette(host);
  // Saved after the load, for key O to switch back to.
  std::memcpy(paletteWithTexture, host->palette, PaletteBytes);
  sprites = host->NewSprites(1);
  // If this fails, sprites stays null and CaptureTexture does nothing.
  if (sprites) {
    int32_t rect[4] = {0, 0, TextureSize, TextureSize};
    host->CutSprite(sprites, 0, rect, 0);
  }
  // A paletteFirst of zero or more marks a completed start. EndLast and key O check it.
  paletteFirst = first;
  return 1;
}

void TextureClass::EndLast() {
  if (paletteFirst < 0 || !host) return;
  if (host->palette) {
    std::memcpy(host->palette, paletteBefore, PaletteBytes);
    ApplyPalette(host);
  }
  if (host->FreePalette) host->FreePalette(paletteFirst);
  if (sprites && host->DeleteSprites) host->DeleteSprites(sprites);
  sprites = nullptr;
  paletteFirst = -1;
}

void MeasureLevel(const int16_t* block, int32_t frames, uint8_t& left, uint8_t& right) {
  left = right = 0;
  if (!block || frames <= 0) return;
  int64_t sum[2] = {0, 0};
  for (int32_t f = 0; f < frames; ++f)
    for (int32_t ch = 0; ch < 2; ++ch) {
      const int32_t s = block[2 * size_t(f) + size_t(ch)];
      // Each sample is scaled by >> 5 and its sign dropped. For example, 100 gives 3, and -100
      // gives 4 because the shift rounds down.
      sum[ch] += s >= 0 ? (s >> 5) : -(s >> 5);
    }
  const int64_t l = sum[0] / frames, r = sum[1] / frames;
  // A full-scale mean of about 1023 is held at 127.
  left = uint8_t(l >= 0 && l <= 127 ? l : 127);
  right = uint8_t(r >= 0 && r <= 127 ? r : 127);
}

void CaptureTexture(TextureClass& cls, TextureSettings& s, const FrameView& view) {
  // Capture repeats only until three have succeeded, and waits for a frame that holds the whole
  // box.
  if (s.captureCount >= CaptureFrames || !cls.sprites || !cls.host || !cls.host->DrawSpriteTo) return;
  if (!view.ContainsBox(CaptureX, CaptureY, TextureSize, TextureSize)) return;
  // Drawing through the host and reading the pixels back yields the texture as screen palette
  // indices.
  cls.host->DrawSpriteTo(cls.sprites, 0, view.At(CaptureX, CaptureY));
  for (int32_t r = 0; r < TextureSize; ++r)
    for (int32_t c = 0; c < TextureSize; ++c) cls.texture[r][c] = view.Get(CaptureX + c, CaptureY + r);
  ++s.captureCount;
}

void ReadLevels(const TextureClass& cls, TextureSettings& s) {
  CallBackTable* host = cls.host;
  const int16_t* block = host->GetPlayingBlock ? host->GetPlayingBlock() : nullptr;
  const int32_t frames = host->GetBlockLength ? host->GetBlockLength() : 0;
  if (host->GetSong) host->GetSong();
  MeasureLevel(block, frames, s.levelL, s.levelR);
}

AreaSpan VisibleArea(const TextureSettings& s, const FrameView& view) {
  // Holds columns c0 ... c1 and rows r0 ... r1, starting from the settings' size held within the
  // table size.
  AreaSpan a{0, std::min(s.width, TableWidth), 0, std::min(s.height, TableHeight)};
  // Screen column x + c within 0 ... width - 1.
  a.c0 = std::max<int64_t>(a.c0, -int64_t(s.x));
  // For example, with s.x = -10, c0 becomes 10. With a 640-wide view and s.x = 600, c1 is at most
  // 40.
  a.c1 = int32_t(std::min<int64_t>(a.c1, int64_t(view.width) - s.x));
  a.r0 = std::max<int64_t>(a.r0, -int64_t(s.y));
  a.r1 = int32_t(std::min<int64_t>(a.r1, int64_t(view.lines) - s.y));
  return a;
}

void DrawSettingTexts(const TextureClass& cls, const TextureSettings& s, const FrameView& view) {
  char text[80];
  std::snprintf(text, sizeof text, "THRESHOLD :%2d       WAVE MODE :%2d", s.threshold, s.waveMode);
  PutTextFitted(cls.host, view, 256, 6, text, 0);
  std::snprintf(text, sizeof text, "THRESHOLD LEVEL:%2d  DEMO SPEED:%3d", s.thresholdLevel, s.demoSpeed);
  PutTextFitted(cls.host, view, 256, 12, text, 0);
}

void DrawLevelGraph(TextureSettings& s, const FrameView& view, const int8_t* wave) {
  auto put = [&](int32_t gx, int32_t gy) {
    view.Put(int32_t(int64_t(s.x) + gx), int32_t(int64_t(s.y) + gy), GraphColour);
  };
  if (wave)
    for (int32_t i = 0; i < TextureSize; ++i) put(i, 16 - (wave[i] >> 3));
  for (int32_t i = 0; i < TextureSize; ++i) {
    put(i, 32);
    // Row 32 is the baseline, with the threshold line threshold / 4 rows above it.
    put(i, 32 - (s.threshold >> 2));
  }
  for (int32_t k = 0; k < 32; ++k) put(128, k);
  // The history scrolls left by one each draw, with the newest level at the end.
  std::memmove(s.levelHistory, s.levelHistory + 1, TextureSize - 1);
  s.levelHistory[TextureSize - 1] = int8_t(ShiftLevel(s.levelL, s.thresholdLevel + 2));
  for (int32_t i = 0; i < TextureSize; ++i) put(i, 32 - s.levelHistory[i]);
}

void TextureKey(TextureClass& cls, TextureSettings& s, int32_t key) {
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (key) {
    case 'I':
      // The wave mode cycles through 0 ... 5.
      s.waveMode = uint8_t(s.waveMode + 1 >= 6 ? 0 : s.waveMode + 1);
      break;
    case 'K':
      if (ctrl) {
        // Ctrl with K or L changes the height within 1 ... TableHeight. Without Ctrl they change
        // the speed within -64 ... 64.
        if (s.height > 1) --s.height;
      } else if (s.demoSpeed > -64) {
        --s.demoSpeed;
      }
      break;
    case 'L':
      if (ctrl) {
        if (s.height < TableHeight) ++s.height;
      } else if (s.demoSpeed < 64) {
        ++s.demoSpeed;
      }
      break;
    case 'M':
      // M and N change the threshold within 0 ... 127, and with Ctrl the threshold level.
      if (ctrl) {
        if (s.thresholdLevel > 0) --s.thresholdLevel;
      } else if (s.threshold > 0) {
        --s.threshold;
      }
      break;
    case 'N':
      if (ctrl) {
        if (s.thresholdLevel < 127) ++s.thresholdLevel;
      } else if (s.threshold < 127) {
        ++s.threshold;
      }
      break;
    case 'O':
      if (!cls.host || !cls.host->palette || cls.paletteFirst < 0) break;
      // Each press swaps between the palette from before the texture and the one with it.
      s.paletteToggle = s.paletteToggle ? 0 : 1;
      std::memcpy(cls.host->palette, s.paletteToggle ? cls.paletteBefore : cls.paletteWithTexture,
                  PaletteBytes);
      ApplyPalette(cls.host);
      break;
    default:
      break;
  }
}
