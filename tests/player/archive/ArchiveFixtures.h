#pragma once
// Archive fixtures the tests build themselves: zip byte by byte (exact
// names and flags) or with libarchive's writer, lzh byte by byte (level 0
// and 2 headers, method -lh0-), cab with Debian's gcab; and a scratch
// folder whose whole tree can be compared before and after.
#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ArchiverBinding.h"
#include "platform/archive/ArchiveReader.h"
#include "player/archive/Archiver.h"
#include "player/archive/TempFolder.h"
#include "support/TestPaths.h"

namespace archivetest {

// ソング in CP932 (with a trail byte 0x5C) and in UTF-8.
inline const std::string KanaSjis = "\x83\x5C\x83\x93\x83\x4F";
inline const std::string KanaUtf8 = "\xE3\x82\xBD\xE3\x83\xB3\xE3\x82\xB0";

inline uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// CRC-16 of lha (polynomial 0xA001, reflected, start 0).
inline uint16_t Crc16(const std::string& data) {
  uint16_t crc = 0;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
  }
  return crc;
}

inline void Put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

constexpr uint16_t ZipUtf8Flag = 0x800;

struct ZipEntry {
  std::string name;
  std::string data;
  uint16_t flags = 0;
  uint32_t unixMode = 0;  // 0: made on MS-DOS; else the Unix mode (0120777 a symlink)
};

// A stored (method 0) zip with exactly these names and flags.
inline std::string ZipBytes(const std::vector<ZipEntry>& entries) {
  std::string out, central;
  for (const ZipEntry& e : entries) {
    const uint32_t crc = Crc32(e.data);
    const uint32_t offset = uint32_t(out.size());
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, e.flags);
    Put16(out, 0);     // stored
    Put16(out, 0);     // time
    Put16(out, 0x21);  // date: 1980-01-01
    Put32(out, crc);
    Put32(out, uint32_t(e.data.size()));
    Put32(out, uint32_t(e.data.size()));
    Put16(out, uint32_t(e.name.size()));
    Put16(out, 0);
    out += e.name;
    out += e.data;

    Put32(central, 0x02014b50);
    Put16(central, e.unixMode ? (3u << 8) | 20 : 20);
    Put16(central, 20);
    Put16(central, e.flags);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0x21);
    Put32(central, crc);
    Put32(central, uint32_t(e.data.size()));
    Put32(central, uint32_t(e.data.size()));
    Put16(central, uint32_t(e.name.size()));
    Put16(central, 0);  // extra
    Put16(central, 0);  // comment
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    Put32(central, e.unixMode << 16);
    Put32(central, offset);
    central += e.name;
  }
  const uint32_t centralOffset = uint32_t(out.size());
  out += central;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, uint32_t(entries.size()));
  Put16(out, uint32_t(entries.size()));
  Put32(out, uint32_t(central.size()));
  Put32(out, centralOffset);
  Put16(out, 0);
  return out;
}

struct LzhEntry {
  std::string name;
  std::string data;
  std::string dirname = "";  // level 2 only: folder with 0xFF after each part
  char os = 'M';             // level 2 only
  // Level 2 only: more extensions after the name and folder, each its type
  // byte and data (0x44 UTF-16 name, 0x45 UTF-16 folder, 0x46 code page,
  // 0x50 Unix mode).
  std::vector<std::string> extensions = {};
};

// UTF-16LE bytes of text.
inline std::string Utf16(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    out += char(c & 0xFF);
    out += char(c >> 8);
  }
  return out;
}

// Level 0 headers: the name with '\' between folders.
inline std::string LzhLevel0(const std::vector<LzhEntry>& entries) {
  std::string out;
  for (const LzhEntry& e : entries) {
    std::string body = "-lh0-";
    Put32(body, uint32_t(e.data.size()));
    Put32(body, uint32_t(e.data.size()));
    Put32(body, 0);  // MS-DOS time
    body += char(0x20);
    body += char(0);  // level
    body += char(e.name.size());
    body += e.name;
    Put16(body, Crc16(e.data));
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    out += char(body.size());
    out += char(sum & 0xFF);
    out += body;
    out += e.data;
  }
  out += char(0);
  return out;
}

// Level 2 headers with the common (header CRC), file name and, when given,
// folder extensions.
inline std::string LzhLevel2(const std::vector<LzhEntry>& entries) {
  std::string out;
  for (const LzhEntry& e : entries) {
    std::string h = std::string(2, '\0') + "-lh0-";
    Put32(h, uint32_t(e.data.size()));
    Put32(h, uint32_t(e.data.size()));
    Put32(h, 0);  // Unix time
    h += char(0x20);
    h += char(2);  // level
    Put16(h, Crc16(e.data));
    h += e.os;
    std::vector<std::string> items = {std::string(1, '\0') + std::string(2, '\0'),
                                      std::string(1, '\1') + e.name};
    if (!e.dirname.empty()) items.push_back(std::string(1, '\2') + e.dirname);
    items.insert(items.end(), e.extensions.begin(), e.extensions.end());
    for (const std::string& item : items) {
      Put16(h, uint32_t(item.size() + 2));
      h += item;
    }
    Put16(h, 0);
    h[0] = char(h.size() & 0xFF);
    h[1] = char(h.size() >> 8);
    const size_t crcAt = 24 + 2 + 1;
    const uint16_t crc = Crc16(h);
    h[crcAt] = char(crc & 0xFF);
    h[crcAt + 1] = char(crc >> 8);
    out += h;
    out += e.data;
  }
  out += char(0);
  return out;
}

inline void PutVint(std::string& s, uint64_t v) {
  do {
    uint8_t b = v & 0x7F;
    v >>= 7;
    s += char(v ? b | 0x80 : b);
  } while (v);
}

struct Rar5Entry {
  std::string name;  // UTF-8, as rar5 stores every name
  std::string data;
  std::string hardlink = "";  // when set: a hard link to this name
};

// One rar5 block: CRC-32, size, type, flags, the extra area's size and the
// data area's size where there are such, the fields, the extra area; then
// the data.
inline std::string Rar5Block(uint64_t type, const std::string& fields, const std::string& extra,
                             const std::string* data) {
  std::string body;
  PutVint(body, type);
  PutVint(body, (extra.empty() ? 0 : 1) | (data ? 2 : 0));
  if (!extra.empty()) PutVint(body, extra.size());
  if (data) PutVint(body, data->size());
  body += fields + extra;
  std::string sized;
  PutVint(sized, body.size());
  sized += body;
  std::string out;
  Put32(out, Crc32(sized));
  return out + sized + (data ? *data : "");
}

// A rar5 archive of stored files made on Windows (nothing in Debian writes
// rar): main header, one file header each, end header.
inline std::string Rar5Bytes(const std::vector<Rar5Entry>& entries) {
  std::string out("Rar!\x1A\x07\x01\x00", 8);
  std::string zero;
  PutVint(zero, 0);
  out += Rar5Block(1, zero, "", nullptr);  // archive flags 0
  for (const Rar5Entry& e : entries) {
    std::string f;
    PutVint(f, 0x0004);  // the data's CRC-32 is given
    PutVint(f, e.data.size());
    PutVint(f, 0x20);  // attributes
    Put32(f, Crc32(e.data));
    PutVint(f, 0);  // stored, version 0
    PutVint(f, 0);  // made on Windows
    PutVint(f, e.name.size());
    f += e.name;
    std::string extra;
    if (!e.hardlink.empty()) {
      std::string redirection;
      PutVint(redirection, 5);  // file system redirection
      PutVint(redirection, 4);  // hard link
      PutVint(redirection, 0);
      PutVint(redirection, e.hardlink.size());
      redirection += e.hardlink;
      PutVint(extra, redirection.size());
      extra += redirection;
    }
    out += Rar5Block(2, f, extra, &e.data);
  }
  return out + Rar5Block(5, zero, "", nullptr);
}

inline std::string WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  return path;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A deflated zip written with libarchive's own writer.
inline std::string WriteZipWithLibarchive(const std::string& path,
                                          const std::vector<std::pair<std::string, std::string>>& files) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  EXPECT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const auto& [name, data] : files) {
    archive_entry* e = archive_entry_new();
    archive_entry_copy_pathname(e, name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, la_int64_t(data.size()));
    EXPECT_EQ(archive_write_header(a, e), ARCHIVE_OK);
    EXPECT_EQ(archive_write_data(a, data.data(), data.size()), la_ssize_t(data.size()));
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  return path;
}

// Runs a program in dir and waits; its exit status (-1 when it could not run).
inline int RunIn(const std::string& dir, const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A recursive scratch folder under the test directory, removed afterwards.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& tag) {
    std::string pattern = tolvtest::TestDir() + "/" + tag + "-XXXXXX";
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    path_ = pattern;
  }
  ~ScratchFolder() {
    nftw(
        path_.c_str(),
        [](const char* p, const struct stat*, int type, struct FTW*) {
          if (type == FTW_DP)
            rmdir(p);
          else
            unlink(p);
          return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Every path below root (relative, folders ending in '/') with its size.
inline std::map<std::string, long long> Tree(const std::string& root) {
  std::map<std::string, long long> tree;
  std::vector<std::string> pending = {""};
  while (!pending.empty()) {
    const std::string rel = pending.back();
    pending.pop_back();
    DIR* d = opendir((root + "/" + rel).c_str());
    if (!d) continue;
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat st;
      const std::string path = rel + name;
      if (lstat((root + "/" + path).c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        tree[path + "/"] = 0;
        pending.push_back(path + "/");
      } else {
        tree[path] = S_ISREG(st.st_mode) ? st.st_size : -1;
      }
    }
    closedir(d);
  }
  return tree;
}

// gcab -c [-z] out names... run in dir; the cab's bytes.
inline std::string MakeCab(const std::string& dir, const std::string& out,
                           const std::vector<std::string>& names, bool compress) {
  std::vector<std::string> argv = {"gcab", compress ? "-cz" : "-c", out};
  argv.insert(argv.end(), names.begin(), names.end());
  EXPECT_EQ(RunIn(dir, argv), 0) << "gcab failed or is missing (scripts/deps.sh installs it)";
  return ReadFile(out);
}

inline std::string MemberSpec(const std::string& archive, const std::string& member) {
  return "\n" + archive + "\n" + member;
}

struct Listed {
  std::string name;
  uint32_t size;
  bool operator==(const Listed& o) const { return name == o.name && size == o.size; }
};
inline std::ostream& operator<<(std::ostream& os, const Listed& l) { return os << l.name << ":" << l.size; }

// Every member a binding lists for wildcard, through its entries.
inline std::vector<Listed> ListWith(CArchiver* binding, const std::string& archive,
                                    const char* wildcard = "*.*") {
  std::vector<Listed> out;
  if (!binding || !binding->loaded) return out;
  ArchiveHandle h = binding->openArchive(nullptr, archive.c_str(), 0x800001);
  if (h == 0) return out;
  ArchiverInfo info;
  for (int32_t r = binding->findFirst(h, wildcard, &info); r == ArchiverFound;
       r = binding->findNext(h, &info)) {
    out.push_back({std::string(info.fileName), info.originalSize});
    if (out.size() > 100000) break;
  }
  binding->closeArchive(h);
  return out;
}

// A scratch folder holding "parent" (where the private folder is made) and
// "src" (where fixtures are written), with the four bindings created over
// archives_ (libarchive unless a test sets another before SetUp), which the
// fixture's GetArchiver, ExtractArchiveMember and ExtractArchive reach.
class PrivateFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchFolder>("archives");
    parent_ = *scratch_ / "parent";
    src_ = *scratch_ / "src";
    ASSERT_EQ(mkdir(parent_.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(src_.c_str(), 0700), 0);
    const char* made = CreateTempFolder(parent_.c_str());
    ASSERT_NE(made, nullptr);
    folder_ = made;
    CreateArchivers(*archives_);
  }
  void TearDown() override {
    DestroyArchivers();
    RemoveTempFolder();
  }
  // The bindings the tests reach, made and deleted as the program does
  // (the ones made before go first).
  void CreateArchivers(IArchiveSystem& archives) {
    bindings_.reset();
    bindings_ = std::make_unique<CArchiverBindings>(archives);
  }
  void CreateArchivers(IDynamicLibraries& libraries) {
    bindings_.reset();
    bindings_ = std::make_unique<CArchiverBindings>(libraries);
  }
  void DestroyArchivers() { bindings_.reset(); }
  CArchiver* GetArchiver(int32_t kind) const { return bindings_ ? bindings_->Get(kind) : nullptr; }
  const char* ExtractArchiveMember(const char* memberPath, char* out) const {
    return ::ExtractArchiveMember(bindings_.get(), memberPath, out);
  }
  const char* ExtractArchive(char* path) const {
    return bindings_ ? bindings_->ExtractArchive(path) : nullptr;
  }

  // The scratch tree outside the private folder.
  std::map<std::string, long long> Outside() const {
    std::map<std::string, long long> tree = Tree(scratch_->Path());
    const std::string inside = folder_.substr(scratch_->Path().size() + 1);
    for (auto it = tree.begin(); it != tree.end();) {
      if (it->first.rfind(inside, 0) == 0 && it->first != inside)
        it = tree.erase(it);
      else
        ++it;
    }
    return tree;
  }
  std::map<std::string, long long> Inside() const { return Tree(folder_); }
  std::string Src(const std::string& name) const { return src_ + "/" + name; }

  IArchiveSystem* archives_ = &LibarchiveSystem();
  std::unique_ptr<CArchiverBindings> bindings_;
  std::unique_ptr<ScratchFolder> scratch_;
  std::string parent_, src_, folder_;
};

}  // namespace archivetest
