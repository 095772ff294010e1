#include "plugins/apudeck/SpcFile.h"

#include <cstring>

#include "LoaderInfo.h"

namespace apudeck {

bool ParseSpcFile(const uint8_t* data, size_t size, SpcFileState& state) {
  if (!data || size < kSpcFileSize) return false;
  std::memcpy(state.title, data, kSpcTitleBytes);
  state.title[kSpcTitleBytes] = 0;
  state.pc = uint16_t(data[0x25] | data[0x26] << 8);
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

int SpcFile::Open(const char* path) {
  Close();
  if (!path) return 0;
  file_ = std::fopen(path, "rb");
  return file_ ? 1 : 0;
}

int32_t SpcFile::Read(void* buffer, size_t bytes) {
  if (!file_) return -1;
  return int32_t(std::fread(buffer, 1, bytes, file_));
}

void SpcFile::Seek(long offset) {
  if (file_) std::fseek(file_, offset, SEEK_SET);
}

int SpcFile::Close() {
  if (!file_) return 0;
  std::fclose(file_);
  file_ = nullptr;
  return 1;
}

int ProbeSpcFile(LoaderFileInfo* info) {
  if (!info) return 0;
  const size_t n = strnlen(info->path, sizeof info->path);
  if (n < 4) return 0;
  const char* tail = info->path + n - 4;
  if (tail[0] != '.' || (tail[1] | 0x20) != 's' || (tail[2] | 0x20) != 'p') return 0;
  info->formatId = FormatSpc;
  info->channels = 8;
  char path[sizeof info->path + 1];
  std::memcpy(path, info->path, n);
  path[n] = 0;
  SpcFile file;
  if (!file.Open(path)) return 0;
  char title[32] = {};
  const int32_t got = file.Read(title, sizeof title);
  file.Close();
  std::memset(info->title, 0, sizeof info->title);
  if (got > 0) std::memcpy(info->title, title, size_t(got));
  return 1;
}

}  // namespace apudeck
