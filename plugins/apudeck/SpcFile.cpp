/*
 * Recognises, reads and parses SPC sound-unit dumps. ReadSpcFile opens a path through the bounded
 * opener and checks its size and signature. ProbeSpcFile screens the extension, then reads 32
 * bytes through ReadSpcFile to fill the loader record. ParseSpcFile copies the registers, RAM, DSP
 * registers and under-ROM RAM from a whole image.
 */
#include "plugins/apudeck/SpcFile.h"

#include <algorithm>
#include <cstring>

#include "ByteOrder.h"
#include "LoaderInfo.h"
#include "base/BoundedFile.h"

namespace apudeck {

bool IsSpcImage(const uint8_t* data, size_t size) {
  return data && size >= kSpcFileSize && std::memcmp(data, kSpcSignature, kSpcSignatureBytes) == 0;
}

bool ParseSpcFile(const uint8_t* data, size_t size, SpcFileState& state) {
  if (!IsSpcImage(data, size)) return false;
  std::memcpy(state.title, data, kSpcTitleBytes);
  state.title[kSpcTitleBytes] = 0;
  // Registers sit in the header at fixed offsets: PC little-endian at 0x25-0x26, then A, X, Y, PSW
  // and SP at 0x27-0x2B.
  state.pc = ReadLe16(data + 0x25);
  state.a = data[0x27];
  state.x = data[0x28];
  state.y = data[0x29];
  state.psw = data[0x2A];
  state.sp = data[0x2B];
  std::memcpy(state.ram, data + kSpcRamOffset, sizeof state.ram);
  std::memcpy(state.dsp, data + kSpcDspOffset, sizeof state.dsp);
  std::memcpy(state.ramUnderRom, data + kSpcUnderRomOffset, sizeof state.ramUnderRom);
  return true;
}

bool ReadSpcFile(const char* path, size_t bytes, std::vector<uint8_t>& out, std::string* error) {
  out.clear();
  std::string why;
  CBoundedFile file;
  if (!file.Open(path, FileLimit::Song)) {
    why = file.Error();
  } else if (file.Size() < kSpcFileSize) {
    why = std::string(path) + ": too short for an SPC file (" + std::to_string(file.Size()) +
          " bytes, at least " + std::to_string(kSpcFileSize) + ")";
  } else {
    // Reads at least the signature and at most the format length: bytes 32 reads 32, and bytes 0
    // still reads 27 so the signature can be tested.
    out.resize(std::max(kSpcSignatureBytes, std::min(bytes, kSpcFileSize)));
    if (!file.Read(out.data(), out.size()))
      why = std::string(path) + ": " + file.Error();
    else if (std::memcmp(out.data(), kSpcSignature, kSpcSignatureBytes) != 0)
      why = std::string(path) + ": not an SPC file (no \"" + kSpcSignature + "\" signature)";
  }
  if (why.empty()) return true;
  out.clear();
  if (error) *error = why;
  return false;
}

int ProbeSpcFile(LoaderFileInfo* info) {
  if (!info) return 0;
  // strnlen bounds the scan, and the copy below adds the terminator the record's path may lack.
  const size_t n = strnlen(info->path, sizeof info->path);
  if (n < 4) return 0;
  const char* tail = info->path + n - 4;
  if (tail[0] != '.' || (tail[1] | 0x20) != 's' || (tail[2] | 0x20) != 'p') return 0;
  char path[sizeof info->path + 1];
  std::memcpy(path, info->path, n);
  path[n] = 0;
  std::vector<uint8_t> header;
  if (!ReadSpcFile(path, 32, header)) return 0;
  info->formatId = FormatSpc;
  info->channels = 8;
  std::memset(info->title, 0, sizeof info->title);
  std::memcpy(info->title, header.data(), 32);
  return 1;
}

}  // namespace apudeck
