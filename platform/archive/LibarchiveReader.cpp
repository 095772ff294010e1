// The libarchive backend of the archive reader.
//
// Names must come out as the archive stores them, whatever the process
// locale: libarchive converts names that an archive marks as Unicode (zip
// flag bit 11, cab's UTF attribute, rar's Unicode names, rar5) into the
// locale's character set. Every call therefore runs under a thread locale
// of our own: "C" for the reader that walks the archive, where stored names
// come through byte for byte and a marked non-ASCII name fails to convert;
// such a name is then taken, as UTF-8, from a second reader under
// "C.UTF-8" that follows the first, and converted to CP932. rar5 stores
// every name as UTF-8: it is taken so and converted. lha names have no mark
// and libarchive converts them always: they are read under "C.UTF-8" as
// ISO-8859-1 (byte for byte) and turned back into their bytes, except where
// the header names a code page or holds the name as UTF-16 (LhaHeader.h):
// libarchive has converted those to UTF-8 itself, and they go on to CP932.
#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/archive/ArchiveReader.h"
#include "platform/archive/LhaHeader.h"
#include "platform/archive/MemberNames.h"
#include "platform/archive/MemberWriter.h"

namespace {

constexpr size_t BlockSize = 64 * 1024;
// Bytes of an lha header looked at for its extensions: most headers fit
// the first window, none that libarchive reads passes the second.
constexpr size_t LhaHeaderWindows[] = {1024, 128 * 1024};

locale_t PlainLocale() {
  static locale_t l = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return l;
}

locale_t Utf8Locale() {
  static locale_t l = newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(0));
  return l;
}

// Runs the enclosing calls under a locale of our own on this thread.
class ThreadLocale {
 public:
  explicit ThreadLocale(locale_t l) : old_(l ? uselocale(l) : locale_t(0)) {}
  ~ThreadLocale() {
    if (old_) uselocale(old_);
  }
  ThreadLocale(const ThreadLocale&) = delete;
  ThreadLocale& operator=(const ThreadLocale&) = delete;

 private:
  locale_t old_;
};

// Where a reader takes its bytes from: a descriptor read with pread at an
// offset of its own (two readers share one descriptor), or memory.
struct Source {
  int fd = -1;
  const uint8_t* memory = nullptr;
  uint64_t size = 0;
  uint64_t offset = 0;
  std::vector<uint8_t> buffer;

  static la_ssize_t Read(archive*, void* self, const void** out) {
    Source& s = *static_cast<Source*>(self);
    const uint64_t left = s.offset < s.size ? s.size - s.offset : 0;
    const size_t want = size_t(std::min<uint64_t>(left, BlockSize));
    if (s.memory) {
      *out = s.memory + s.offset;
      s.offset += want;
      return la_ssize_t(want);
    }
    s.buffer.resize(BlockSize);
    ssize_t got;
    do {
      got = ::pread(s.fd, s.buffer.data(), want, off_t(s.offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0) return ARCHIVE_FATAL;
    *out = s.buffer.data();
    s.offset += uint64_t(got);
    return got;
  }
  // Up to n bytes from offset, independent of the reading position.
  size_t ReadAt(uint64_t at, uint8_t* out, size_t n) const {
    if (at >= size) return 0;
    n = size_t(std::min<uint64_t>(n, size - at));
    if (memory) {
      std::copy(memory + at, memory + at + n, out);
      return n;
    }
    size_t got = 0;
    while (got < n) {
      ssize_t r = ::pread(fd, out + got, n - got, off_t(at + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += size_t(r);
    }
    return got;
  }
  static la_int64_t Skip(archive*, void* self, la_int64_t request) {
    Source& s = *static_cast<Source*>(self);
    if (request <= 0) return 0;
    const uint64_t left = s.offset < s.size ? s.size - s.offset : 0;
    const uint64_t step = std::min<uint64_t>(left, uint64_t(request));
    s.offset += step;
    return la_int64_t(step);
  }
  static la_int64_t Seek(archive*, void* self, la_int64_t offset, int whence) {
    Source& s = *static_cast<Source*>(self);
    int64_t base = whence == SEEK_CUR ? int64_t(s.offset) : whence == SEEK_END ? int64_t(s.size) : 0;
    if (offset > 0 && base > INT64_MAX - offset) return ARCHIVE_FATAL;
    int64_t to = base + offset;
    if (to < 0) return ARCHIVE_FATAL;
    s.offset = std::min<uint64_t>(uint64_t(to), s.size);
    return la_int64_t(s.offset);
  }
};

// One libarchive reading handle with its source.
class Handle {
 public:
  Handle(const Source& source, uint32_t formats, locale_t locale) : source_(source), locale_(locale) {
    source_.offset = 0;
    ThreadLocale scope(locale_);
    a_ = archive_read_new();
    if (!a_) return;
    if (formats & ArchiveFormatLha) {
      archive_read_support_format_lha(a_);
      archive_read_set_format_option(a_, "lha", "hdrcharset", "ISO-8859-1");
    }
    if (formats & ArchiveFormatZip) archive_read_support_format_zip(a_);
    if (formats & ArchiveFormatRar) archive_read_support_format_rar(a_);
    if (formats & ArchiveFormatRar5) archive_read_support_format_rar5(a_);
    if (formats & ArchiveFormatCab) archive_read_support_format_cab(a_);
    archive_read_set_callback_data(a_, &source_);
    archive_read_set_read_callback(a_, &Source::Read);
    archive_read_set_skip_callback(a_, &Source::Skip);
    archive_read_set_seek_callback(a_, &Source::Seek);
    if (archive_read_open1(a_) != ARCHIVE_OK) {
      archive_read_free(a_);
      a_ = nullptr;
    }
  }
  ~Handle() {
    if (a_) {
      ThreadLocale scope(locale_);
      archive_read_free(a_);
    }
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  bool IsOpen() const { return a_ != nullptr; }
  archive* Get() const { return a_; }
  locale_t Locale() const { return locale_; }

  // The next header; null at the end or when the archive is damaged
  // (*damaged tells which). A header libarchive could not read but can go
  // on after counts as one with *unread set; its entry is not to be used.
  archive_entry* Next(bool* damaged, bool* unread = nullptr) {
    *damaged = false;
    if (unread) *unread = false;
    if (!a_ || done_) {
      *damaged = failed_;
      return nullptr;
    }
    ThreadLocale scope(locale_);
    archive_entry* entry = nullptr;
    int r = archive_read_next_header(a_, &entry);
    if (r == ARCHIVE_OK || r == ARCHIVE_WARN || (r == ARCHIVE_FAILED && entry)) {
      ++index_;
      if (r == ARCHIVE_FAILED && unread) *unread = true;
      return entry;
    }
    done_ = true;
    failed_ = r != ARCHIVE_EOF;
    *damaged = failed_;
    return nullptr;
  }
  long Index() const { return index_; }

 private:
  Source source_;
  locale_t locale_;
  archive* a_ = nullptr;
  long index_ = -1;
  bool done_ = false;
  bool failed_ = false;
};

ArchiveMemberType TypeOf(archive_entry* entry) {
  // A link target that has no form in the reader's locale is still a link.
  if (archive_entry_hardlink(entry) != nullptr || archive_entry_hardlink_utf8(entry) != nullptr ||
      archive_entry_hardlink_w(entry) != nullptr)
    return ArchiveMemberType::Link;
  switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
      return ArchiveMemberType::Regular;
    case AE_IFDIR:
      return ArchiveMemberType::Directory;
    case AE_IFLNK:
      return ArchiveMemberType::Link;
    default:
      return ArchiveMemberType::Other;
  }
}

class LibarchiveReader final : public IArchiveReader {
 public:
  LibarchiveReader(const Source& source, uint32_t formats)
      : source_(source),
        formats_(formats),
        lha_(formats == ArchiveFormatLha),
        walk_(source, formats, lha_ ? Utf8Locale() : PlainLocale()) {}

  bool IsOpen() const { return walk_.IsOpen(); }

  // Whether a first member can be read (a probe: the reader is used up).
  bool HasMember() {
    bool damaged = false;
    return walk_.Next(&damaged) != nullptr;
  }

  ArchiveStep Next(ArchiveMember& member) override {
    current_ = nullptr;
    bool damaged = false;
    bool unread = false;
    archive_entry* entry = walk_.Next(&damaged, &unread);
    if (!entry) return damaged ? ArchiveStep::Damaged : ArchiveStep::End;
    member = ArchiveMember{};
    if (unread) {
      // Refused (never listed or written); the members after it still are.
      member.nameReadable = false;
      return ArchiveStep::Member;
    }
    current_ = entry;
    {
      ThreadLocale scope(walk_.Locale());
      member.type = TypeOf(entry);
    }
    member.size = archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0
                      ? uint64_t(archive_entry_size(entry))
                      : 0;
    member.nameReadable = ReadName(entry, member.name);
    return ArchiveStep::Member;
  }

  bool Extract(const char* folder, const char* relativePath, uint64_t limit, std::string* error) override {
    if (!current_) {
      if (error) *error = "no member to extract";
      return false;
    }
    archive* a = walk_.Get();
    const int64_t size = archive_entry_size_is_set(current_) ? archive_entry_size(current_) : -1;
    current_ = nullptr;  // its data is read once
    locale_t locale = walk_.Locale();
    return WriteMemberFile(
        folder, relativePath, size, limit,
        [a, locale](const void** data, size_t* n, int64_t* offset) {
          ThreadLocale scope(locale);
          la_int64_t at = 0;
          int r = archive_read_data_block(a, data, n, &at);
          *offset = at;
          if (r == ARCHIVE_EOF) return 0;
          // A warning here is a checksum that does not match: bad data.
          return r == ARCHIVE_OK ? 1 : -1;
        },
        error);
  }

 private:
  bool ReadName(archive_entry* entry, std::string& name) {
    const char* stored;
    const char* utf8 = nullptr;
    {
      ThreadLocale scope(walk_.Locale());
      stored = archive_entry_pathname(entry);
      if (!stored) utf8 = archive_entry_pathname_utf8(entry);
    }
    if (lha_) {
      if (!stored) return false;
      if (LhaNameConverted()) return Utf8ToCp932(stored, name);
      if (!Utf8ToLatin1(stored, name)) return false;
      RestoreTrailBackslashes(name);
      return true;
    }
    if (archive_format(walk_.Get()) == ARCHIVE_FORMAT_RAR_V5) {
      ThreadLocale scope(walk_.Locale());
      const char* text = archive_entry_pathname_utf8(entry);
      return text && Utf8ToCp932(text, name);
    }
    if (stored) {
      name = stored;
      RestoreTrailBackslashes(name);
      return true;
    }
    std::string text;
    if (utf8) {
      text = utf8;
    } else if (!UnicodeName(walk_.Index(), text)) {
      return false;
    }
    return Utf8ToCp932(text, name);
  }

  // Whether libarchive converted the current lha header's name itself.
  bool LhaNameConverted() {
    la_int64_t at;
    {
      ThreadLocale scope(walk_.Locale());
      at = archive_read_header_position(walk_.Get());
    }
    if (at < 0) return false;
    for (size_t window : LhaHeaderWindows) {
      headerBytes_.resize(window);
      const size_t got = source_.ReadAt(uint64_t(at), headerBytes_.data(), window);
      const LhaNames names = LhaHeaderNames(headerBytes_.data(), got);
      if (names != LhaNames::CutShort || got < window) return names == LhaNames::Converted;
    }
    return false;
  }

  // The name of member index as UTF-8, from the reader that follows the
  // walk under a UTF-8 locale.
  bool UnicodeName(long index, std::string& text) {
    if (!Utf8Locale()) return false;
    if (!follow_) follow_ = std::make_unique<Handle>(source_, formats_, Utf8Locale());
    archive_entry* entry = nullptr;
    while (follow_->Index() < index) {
      bool damaged = false;
      entry = follow_->Next(&damaged);
      if (!entry) return false;
    }
    if (!entry || follow_->Index() != index) return false;
    ThreadLocale scope(follow_->Locale());
    const char* name = archive_entry_pathname(entry);
    if (!name) name = archive_entry_pathname_utf8(entry);
    if (!name) return false;
    text = name;
    return true;
  }

  Source source_;
  uint32_t formats_;
  bool lha_;
  Handle walk_;
  std::unique_ptr<Handle> follow_;
  archive_entry* current_ = nullptr;
  std::vector<uint8_t> headerBytes_;
};

class LibarchiveSystemImpl final : public IArchiveSystem {
 public:
  bool Supports(uint32_t formats) override {
    ThreadLocale scope(PlainLocale());
    archive* a = archive_read_new();
    if (!a) return false;
    bool ok = true;
    if (formats & ArchiveFormatLha) ok = ok && archive_read_support_format_lha(a) == ARCHIVE_OK;
    if (formats & ArchiveFormatZip) ok = ok && archive_read_support_format_zip(a) == ARCHIVE_OK;
    if (formats & ArchiveFormatRar) ok = ok && archive_read_support_format_rar(a) == ARCHIVE_OK;
    if (formats & ArchiveFormatRar5) ok = ok && archive_read_support_format_rar5(a) == ARCHIVE_OK;
    if (formats & ArchiveFormatCab) ok = ok && archive_read_support_format_cab(a) == ARCHIVE_OK;
    archive_read_free(a);
    return ok && formats != 0;
  }

  std::unique_ptr<IArchiveReader> Open(int fd, uint64_t size, uint32_t formats) override {
    if (fd < 0) return nullptr;
    Source source;
    source.fd = fd;
    source.size = size;
    return Make(source, formats);
  }

  std::unique_ptr<IArchiveReader> OpenMemory(const void* data, size_t size, uint32_t formats) override {
    static const uint8_t empty = 0;
    Source source;
    source.memory = data ? static_cast<const uint8_t*>(data) : &empty;
    source.size = data ? size : 0;
    return Make(source, formats);
  }

 private:
  static std::unique_ptr<IArchiveReader> Make(const Source& source, uint32_t formats) {
    if (formats == 0) return nullptr;
    // lha names need a reader of their own (see above): with other formats
    // beside it, lha is tried first.
    if ((formats & ArchiveFormatLha) && formats != ArchiveFormatLha) {
      if (LibarchiveReader(source, ArchiveFormatLha).HasMember())
        formats = ArchiveFormatLha;
      else
        formats &= ~uint32_t(ArchiveFormatLha);
    }
    auto reader = std::make_unique<LibarchiveReader>(source, formats);
    if (!reader->IsOpen()) return nullptr;
    return reader;
  }
};

}  // namespace

IArchiveSystem& LibarchiveSystem() {
  static LibarchiveSystemImpl system;
  return system;
}
