/*
 * Serves archives registered by their file bytes. Open reads at most the first MaxKeyBytes of the
 * descriptor and hands them to OpenMemory, which looks them up as an exact key. OpenMemory returns
 * a FakeReader over the matching archive, or over none when the key is unknown or its format was
 * not asked for. The reader walks members with Next, and Extract writes the member that Next last
 * returned through WriteMemberFile, block by block. Each reader keeps pointers to the system's
 * counters and archive.
 */
#include "support/platform/FakeArchiveSystem.h"

#include <unistd.h>

#include <cerrno>

#include "platform/archive/MemberNames.h"
#include "platform/archive/MemberWriter.h"

namespace {

// Cap on the bytes read to build the lookup key: a file longer than 1 MiB is keyed by its first 1
// MiB only, so a longer registered key never matches through Open.
constexpr uint64_t MaxKeyBytes = 1 << 20;

class FakeReader final : public IArchiveReader {
 public:
  FakeReader(const FakeArchiveSystem::Archive* archive, int* extractions, int* blocksRead)
      : archive_(archive), extractions_(extractions), blocksRead_(blocksRead) {}

  ArchiveStep Next(ArchiveMember& member) override {
    // Cleared first so that a failed or finished step leaves nothing for Extract to write.
    current_ = nullptr;
    if (!archive_) return ArchiveStep::Damaged;  // not an archive of the formats asked for
    const int at = next_;
    // damagedAfter counts members handed out: with 2, members 0 and 1 come back and the third call
    // reports Damaged, even when the list has only two members.
    if (archive_->damagedAfter >= 0 && at >= archive_->damagedAfter) return ArchiveStep::Damaged;
    if (at >= int(archive_->members.size())) return ArchiveStep::End;
    ++next_;
    const FakeArchiveMember& m = archive_->members[size_t(at)];
    current_ = &m;
    member = ArchiveMember{};
    member.type = m.type;
    // A member with no stated size (-2) reports 0.
    member.size = uint64_t(Stated(m) >= 0 ? Stated(m) : 0);
    if (m.unicode) {
      // For a name marked Unicode, nameReadable takes the converter's result.
      member.nameReadable = Utf8ToCp932(m.name, member.name);
    } else {
      member.name = m.name;
    }
    return ArchiveStep::Member;
  }

  bool Extract(const char* folder, const char* relativePath, uint64_t limit, std::string* error) override {
    const FakeArchiveMember* m = current_;
    current_ = nullptr;
    if (!m) {
      if (error) *error = "no member to extract";
      return false;
    }
    int given = 0;
    int* blocksRead = blocksRead_;
    bool ok = WriteMemberFile(
        folder, relativePath, Stated(*m), limit,
        [m, &given, blocksRead](const void** data, size_t* n, int64_t* offset) {
          // The callback answers -1 for an unreadable member, 0 once blocks copies have been
          // handed out, and 1 with the next copy otherwise.
          if (m->unreadable) return -1;
          if (given >= m->blocks) return 0;
          *data = m->data.data();
          *n = m->data.size();
          *offset = int64_t(m->data.size()) * given;
          ++given;
          ++*blocksRead;
          return 1;
        },
        error);
    // Only a successful write counts as an extraction.
    if (ok) ++*extractions_;
    return ok;
  }

 private:
  // The size the archive states; -1 when it states none.
  static int64_t Stated(const FakeArchiveMember& m) {
    if (m.statedSize >= 0) return m.statedSize;
    // -1 derives the size from the data times blocks; any other negative value (-2) means no
    // stated size.
    return m.statedSize == -1 ? int64_t(m.data.size()) * m.blocks : -1;
  }

  const FakeArchiveSystem::Archive* archive_;
  int* extractions_;
  int* blocksRead_;
  int next_ = 0;
  const FakeArchiveMember* current_ = nullptr;
};

}  // namespace

void FakeArchiveSystem::Add(const std::string& key, uint32_t format, std::vector<FakeArchiveMember> members,
                            int damagedAfter) {
  // Registering the same key again replaces the earlier archive.
  archives_[key] = Archive{format, std::move(members), damagedAfter};
}

std::unique_ptr<IArchiveReader> FakeArchiveSystem::Open(int fd, uint64_t size, uint32_t formats) {
  if (fd < 0) return nullptr;
  std::string bytes(size_t(size < MaxKeyBytes ? size : MaxKeyBytes), '\0');
  size_t got = 0;
  // The loop retries on EINTR; any other error or a zero read stops it, and the key is then
  // whatever was read.
  while (got < bytes.size()) {
    ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  bytes.resize(got);
  return OpenMemory(bytes.data(), bytes.size(), formats);
}

std::unique_ptr<IArchiveReader> FakeArchiveSystem::OpenMemory(const void* data, size_t size,
                                                              uint32_t formats) {
  // When no format is asked for, no reader is made and opens is not counted.
  if (formats == 0) return nullptr;
  ++opens;
  // A null data pointer yields an empty key whatever size says.
  std::string key(static_cast<const char*>(data), data ? size : 0);
  auto it = archives_.find(key);
  // A known key whose format shares no bit with formats still gets a reader, but that reader's
  // Next reports Damaged.
  const Archive* archive = it != archives_.end() && (it->second.format & formats) ? &it->second : nullptr;
  return std::make_unique<FakeReader>(archive, &extractions, &blocksRead);
}
