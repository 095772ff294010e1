#pragma once
// The one way the program opens a file it is handed (songs, patches, WAVE
// samples, timidity.cfg, the settings file, packs, playlists, skins, files a
// song names): regular files only, opened without blocking so that a FIFO or
// a device never hangs a read, the size known before reading and held to a
// limit per kind of file, checked before anything is allocated. A failure
// says which file and why.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Size limits per kind of file. A reader takes its kind's limit from here,
// and so does the extraction of an archive member that it will read.
namespace FileLimit {
constexpr uint64_t Song = uint64_t(256) << 20;        // every song format not named below
constexpr uint64_t Midi = uint64_t(64) << 20;         // Standard MIDI files
constexpr uint64_t Mml = uint64_t(16) << 20;          // MML source
constexpr uint64_t Bms = uint64_t(16) << 20;          // BMS charts
constexpr uint64_t Cym = uint64_t(64) << 20;          // YM2151 register logs
constexpr uint64_t Instrument = uint64_t(256) << 20;  // GUS patches, WAVE samples
constexpr uint64_t Text = uint64_t(16) << 20;         // settings, timidity.cfg, skins
constexpr uint64_t PlayList = uint64_t(80) << 20;     // playlists: 65536 lines of 1023 bytes, and comments
constexpr uint64_t Pack = uint64_t(256) << 20;        // the resource pack
constexpr uint64_t Bitmap = uint64_t(32) << 20;       // 8-bit BMP files (skins, sheets)
constexpr uint64_t Archive = uint64_t(4) << 30;       // lha, zip, rar, cab
}  // namespace FileLimit

class CBoundedFile {
 public:
  CBoundedFile() = default;
  ~CBoundedFile() { Close(); }
  CBoundedFile(CBoundedFile&& other) noexcept;
  CBoundedFile& operator=(CBoundedFile&& other) noexcept;
  CBoundedFile(const CBoundedFile&) = delete;
  CBoundedFile& operator=(const CBoundedFile&) = delete;

  // Opens path for reading. False, with Error() set, when it is missing,
  // not a regular file, unreadable or larger than limit bytes.
  bool Open(const char* path, uint64_t limit);
  bool IsOpen() const { return fd_ >= 0; }
  // After a failed Open: true when nothing exists under that name (a reader
  // that searches several folders goes on to the next one).
  bool NotFound() const { return notFound_; }
  int Fd() const { return fd_; }
  uint64_t Size() const { return size_; }
  // Reads exactly n bytes at the current position; false on a short read.
  bool Read(void* out, size_t n);
  // Exactly n bytes at offset, the current position left as it was; false
  // on a short read.
  bool ReadAt(uint64_t offset, void* out, size_t n);
  // The whole file from its start (Size() bytes); false on a short read.
  bool ReadAll(std::vector<uint8_t>& out);
  // Hands the descriptor over as a stdio stream (the caller closes it).
  FILE* ReleaseAsStream();
  void Close();
  // "NAME: why" for the last failure.
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const char* path, const std::string& why);
  bool ReadFailed(const std::string& why);
  int fd_ = -1;
  uint64_t size_ = 0;
  bool notFound_ = false;
  std::string name_;
  std::string error_;
};

// The whole file in memory. False, with *error set when given, on any
// failure of CBoundedFile::Open or of the read.
bool ReadBoundedFile(const char* path, uint64_t limit, std::vector<uint8_t>& out,
                     std::string* error = nullptr);
// A stdio stream on a checked file (text readers); null, with *error set
// when given, on failure.
FILE* OpenBoundedStream(const char* path, uint64_t limit, std::string* error = nullptr);

// Every failure of a read through this opener is also the calling thread's
// last file error (LastError(FailureSource::File), base/LastError.h), so
// that a reader's caller can say why a load failed; a reader that refuses a
// file it opened sets it too.
