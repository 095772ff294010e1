#pragma once
// The SPC file: a dump of the sound unit (CPU registers, 64 KiB RAM, the DSP
// registers and the RAM under the boot ROM), and the machine state read from
// it, kept for restarts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LoaderFileInfo;

namespace apudeck {

inline constexpr size_t kSpcTitleBytes = 37;
inline constexpr size_t kSpcRamOffset = 0x100;
inline constexpr size_t kSpcDspOffset = 0x10100;
inline constexpr size_t kSpcUnderRomOffset = 0x101C0;
inline constexpr size_t kSpcFileSize = 66048;  // the format's full length; shorter files are refused
// Every SPC file begins with this text (a version and marker bytes follow).
inline constexpr char kSpcSignature[] = "SNES-SPC700 Sound File Data";
inline constexpr size_t kSpcSignatureBytes = sizeof kSpcSignature - 1;

struct SpcFileState {
  uint16_t pc = 0;
  uint8_t a = 0, x = 0, y = 0, psw = 0, sp = 0;
  uint8_t ram[0x10000] = {};
  uint8_t dsp[128] = {};
  uint8_t ramUnderRom[64] = {};
  char title[kSpcTitleBytes + 1] = {};  // the header text, zero-terminated
};

// True when the bytes are an SPC image the loader takes: the whole format
// (extended tags may follow) beginning with the signature.
bool IsSpcImage(const uint8_t* data, size_t size);

// Fills `state` from the file's bytes; false (state untouched) unless
// IsSpcImage.
bool ParseSpcFile(const uint8_t* data, size_t size, SpcFileState& state);

// Reads the first `bytes` bytes (at most kSpcFileSize) of an SPC file
// through the bounded opener. False, with *error ("NAME: why") when given,
// unless the path names a regular file within the song size limit, at least
// as long as the format, that begins with the signature. The probe and the
// load both read through here, so they take the same files.
bool ReadSpcFile(const char* path, size_t bytes, std::vector<uint8_t>& out, std::string* error = nullptr);

// The probe: a path whose last four characters begin with ".sp" (any case)
// naming a file that ReadSpcFile takes; the record then gets FormatSpc, 8
// channels and the file's first 32 bytes as its title. 1 taken, 0 not.
int ProbeSpcFile(LoaderFileInfo* info);

}  // namespace apudeck
