#pragma once
// The SPC file: a dump of the sound unit (CPU registers, 64 KiB RAM, the DSP
// registers and the RAM under the boot ROM), and the machine state read from
// it, kept for restarts.
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct LoaderFileInfo;

namespace apudeck {

inline constexpr size_t kSpcTitleBytes = 37;
inline constexpr size_t kSpcRamOffset = 0x100;
inline constexpr size_t kSpcDspOffset = 0x10100;
inline constexpr size_t kSpcUnderRomOffset = 0x101C0;
inline constexpr size_t kSpcFileSize = 66048;  // the format's full length; shorter files are refused

struct SpcFileState {
  uint16_t pc = 0;
  uint8_t a = 0, x = 0, y = 0, psw = 0, sp = 0;
  uint8_t ram[0x10000] = {};
  uint8_t dsp[128] = {};
  uint8_t ramUnderRom[64] = {};
  char title[kSpcTitleBytes + 1] = {};  // the header text, zero-terminated
};

// Fills `state` from the file's bytes; false (state untouched) when the bytes
// are shorter than the format.
bool ParseSpcFile(const uint8_t* data, size_t size, SpcFileState& state);

// A small file wrapper: Open closes any open file first (1 opened, 0 not);
// Read gives the bytes read, or -1 without an open file; Seek is from the
// start; Close gives 1 when a file was open.
class SpcFile {
 public:
  SpcFile() = default;
  ~SpcFile() { Close(); }
  SpcFile(const SpcFile&) = delete;
  SpcFile& operator=(const SpcFile&) = delete;

  int Open(const char* path);
  int32_t Read(void* buffer, size_t bytes);
  void Seek(long offset);
  int Close();

 private:
  FILE* file_ = nullptr;
};

// The probe: a path whose last four characters begin with ".sp" (any case)
// is taken; the record gets FormatSpc, 8 channels and the file's first 32
// bytes as its title. 1 taken, 0 not.
int ProbeSpcFile(LoaderFileInfo* info);

}  // namespace apudeck
