// Loading a sample from a RIFF WAVE file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "CSample.h"
#include "base/FileBytes.h"
#include "base/TextCopy.h"
#include "engine/sequencer/WaveDecoders.h"

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct Chunk {
  const uint8_t* data = nullptr;
  size_t size = 0;  // clamped to what the file holds
};

// Walks the chunks after "WAVE" by identifier; odd sizes carry a pad byte.
bool FindChunk(const uint8_t* file, size_t fileSize, const char* id, Chunk& chunk) {
  size_t at = 12;
  while (at + 8 <= fileSize) {
    const uint32_t size = Le32(file + at + 4);
    const size_t body = at + 8;
    if (std::memcmp(file + at, id, 4) == 0) {
      chunk.data = file + body;
      chunk.size = std::min<size_t>(size, fileSize - body);
      return true;
    }
    at = body + size + (size & 1);
  }
  return false;
}

}  // namespace

int CSample::LoadWave(const char* path) {
  Free();
  if (!path || !*path) return 1;
  CopyTextPadded(name, sizeof name, path);

  std::vector<uint8_t> file;
  if (!ReadWholeFile(path, file, FileLimit::Instrument)) return 1;
  return LoadWaveMemory(file.data(), file.size());
}

int CSample::LoadWaveMemory(const uint8_t* file, size_t fileSize) {
  Free();
  if (!file || fileSize < 12 || std::memcmp(file, "RIFF", 4) != 0 || std::memcmp(file + 8, "WAVE", 4) != 0)
    return 1;

  Chunk fmt, body;
  if (!FindChunk(file, fileSize, "fmt ", fmt) || fmt.size < 16 || !FindChunk(file, fileSize, "data", body))
    return 1;
  WaveFormat format;
  format.tag = Le16(fmt.data);
  format.channels = Le16(fmt.data + 2);
  format.rate = Le32(fmt.data + 4);
  format.bytesPerSecond = Le32(fmt.data + 8);
  format.blockAlign = Le16(fmt.data + 12);
  format.bits = Le16(fmt.data + 14);
  if (fmt.size >= 18) {
    format.extra = fmt.data + 18;
    format.extraBytes = std::min<size_t>(Le16(fmt.data + 16), fmt.size - 18);
  }
  if (format.rate == 0 || format.rate > 0x7FFFFFFF) return 1;
  const int sourceRate = static_cast<int>(format.rate);
  const int32_t size = static_cast<int32_t>(std::min<size_t>(body.size, 0x7FFFFFF0));

  if (format.tag == WaveFormatPcm) {
    const int chans = format.channels;
    if ((format.bits != 8 && format.bits != 16) || (chans != 1 && chans != 2)) return 1;
    if (format.bits == 8)
      return chans == 1 ? SetData8(body.data, size, 48, sourceRate, 100, 0)
                        : SetData8Stereo(body.data, size / 2, 48, sourceRate, 100, 0);
    return chans == 1 ? SetData16(body.data, size / 2, 48, sourceRate, 100, 1)
                      : SetData16Stereo(body.data, size / 4, 48, sourceRate, 100, 1);
  }

  // Compressed data plays at 1/32 of its decoded level.
  std::vector<int16_t> decoded;
  if (!DecodeCompressedWave(format, body.data, static_cast<size_t>(size), decoded)) return 1;
  std::vector<uint8_t> pcm(decoded.size() * 2);
  for (size_t i = 0; i < decoded.size(); ++i) {
    const int v = decoded[i] / 32;
    pcm[2 * i] = static_cast<uint8_t>(v);
    pcm[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
  loopMode = LoopNone;
  return SetData16(pcm.data(), static_cast<int32_t>(decoded.size()), 48, sourceRate, 100, 1);
}
