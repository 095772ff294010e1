// Loading a sample from a RIFF WAVE file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/FileBytes.h"
#include "base/RiffChunks.h"
#include "base/TextCopy.h"
#include "engine/sequencer/Sample.h"
#include "engine/sequencer/WaveDecoders.h"

namespace {

// A view into the caller's file bytes; it owns nothing and is valid only as long as those bytes.
struct Chunk {
  const uint8_t* data = nullptr;
  size_t size = 0;  // clamped to what the file holds
};

// The first chunk after "WAVE" called id.
bool FindChunk(const uint8_t* file, size_t fileSize, const char* id, Chunk& chunk) {
  bool found = false;
  // The whole file is already in memory, so each header read is an 8-byte copy that always
  // succeeds.
  const auto readHeader = [file](uint64_t at, uint8_t* header) {
    std::memcpy(header, file + at, 8);
    return true;
  };
  WalkRiffChunks(fileSize, readHeader, [&](const RiffChunk& c) {
    // Returning true keeps walking; returning false stops at the first chunk with a matching id.
    if (std::memcmp(c.id, id, 4) != 0) return true;
    chunk.data = file + c.body;
    // The size is capped at the bytes left after the body, so a header that overstates its size
    // cannot reach past the buffer.
    chunk.size = std::min<size_t>(c.size, fileSize - c.body);
    found = true;
    return false;
  });
  return found;
}

}  // namespace

int CSample::LoadWave(const char* path) {
  Free();
  if (!path || !*path) return 1;
  // The path becomes the sample's name; the memory loader keeps whatever name is already there.
  CopyTextPadded(name, sizeof name, path);

  std::vector<uint8_t> file;
  if (!ReadWholeFile(path, file, FileLimit::Instrument)) return 1;
  return LoadWaveMemory(file.data(), file.size());
}

int CSample::LoadWaveMemory(const uint8_t* file, size_t fileSize) {
  Free();
  // 12 bytes is the smallest RIFF header: the "RIFF" tag, the form size and the "WAVE" form type.
  if (!file || fileSize < 12 || !IsRiffForm(file, "WAVE")) return 1;

  Chunk fmt, body;
  // The six fields read below take the first 16 bytes of the format chunk.
  if (!FindChunk(file, fileSize, "fmt ", fmt) || fmt.size < 16 || !FindChunk(file, fileSize, "data", body))
    return 1;
  WaveFormat format;
  format.tag = ReadLe16(fmt.data);
  format.channels = ReadLe16(fmt.data + 2);
  format.rate = ReadLe32(fmt.data + 4);
  format.bytesPerSecond = ReadLe32(fmt.data + 8);
  format.blockAlign = ReadLe16(fmt.data + 12);
  format.bits = ReadLe16(fmt.data + 14);
  if (fmt.size >= 18) {
    format.extra = fmt.data + 18;
    // The declared extra size is trusted only as far as the chunk actually extends.
    format.extraBytes = std::min<size_t>(ReadLe16(fmt.data + 16), fmt.size - 18);
  }
  if (format.rate == 0 || format.rate > 0x7FFFFFFF) return 1;
  const int sourceRate = static_cast<int>(format.rate);
  // The cap keeps the byte count inside int32_t; frame counts divide it by the frame width, so a
  // 1000-byte 16-bit stereo body gives 250 frames.
  const int32_t size = static_cast<int32_t>(std::min<size_t>(body.size, 0x7FFFFFF0));

  if (format.tag == WaveFormatPcm) {
    const int chans = format.channels;
    if ((format.bits != 8 && format.bits != 16) || (chans != 1 && chans != 2)) return 1;
    // WAVE stores 8-bit data offset (signedInput 0) and 16-bit data signed (1). Every path uses
    // base note 48 and 100 % amplification.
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
  // Integer division scales the level down, so 32767 becomes 1023.
  for (size_t i = 0; i < decoded.size(); ++i) WriteLe16(&pcm[2 * i], static_cast<uint16_t>(decoded[i] / 32));
  // Decoded data never loops, so the guard frames repeat its last frame.
  loopMode = LoopNone;
  return SetData16(pcm.data(), static_cast<int32_t>(decoded.size()), 48, sourceRate, 100, 1);
}
