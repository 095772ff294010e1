/*
 * Carries out the command entry of the in-process archivers: a kind table gives each kind's
 * library name, entry prefix, formats and switches, and a command line is accepted only in the
 * three exact forms that the bindings build. Tokenize splits the line, Parse matches the switches
 * and argument shapes to a Command, and RunArchiverCommand dispatches it. The member and whole
 * forms write through the archive reader, and only into the private folder. The listing form
 * writes one text line per member into the output buffer.
 */
#include "player/archive/ArchiverCommand.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ArchiverBinding.h"
#include "player/archive/ArchiveListing.h"
#include "player/archive/MemberName.h"
#include "player/archive/TempFolder.h"

namespace {

// One record per kind: kind number, library name, entry prefix, format bits read, member switches,
// whole-archive switches. Parse compares switches with these strings word for word.
const ArchiverKindInfo kinds[] = {
    {ArchiverLha, "unlha32.dll", "Unlha", ArchiveFormatLha, "e -n1 -s1", "e"},
    {ArchiverZip, "unzip32.dll", "UnZip", ArchiveFormatZip, "-x --i -o", "-x"},
    {ArchiverRar, "unrar32.dll", "Unrar", ArchiveFormatRar | ArchiveFormatRar5, "-x -u", "-x"},
    {ArchiverCab, "cab32.dll", "Cab", ArchiveFormatCab, "-x -j -i", "-x"},
};

// Bytes one whole-archive command may write into the private folder; each
// member is held to its own limit (MemberFileLimit) as well.
constexpr uint64_t WriteBudget = FileLimit::Archive;

struct Token {
  std::string text;
  // Marks a token that came from a quoted string, so that an unquoted *.* can be told apart from a
  // quoted one.
  bool quoted;
};

// Words and double-quoted strings separated by blanks; false when a quote
// is not closed or a word and a quote touch.
bool Tokenize(const char* line, std::vector<Token>& tokens) {
  const char* p = line;
  while (*p != 0) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    if (*p == '"') {
      // A quoted string runs to the next double quote, with no escapes; "" gives an empty quoted
      // token.
      const char* end = std::strchr(p + 1, '"');
      if (end == nullptr) return false;
      tokens.push_back({std::string(p + 1, end), true});
      p = end + 1;
    } else {
      const char* start = p;
      while (*p != 0 && *p != ' ' && *p != '"') ++p;
      tokens.push_back({std::string(start, p), false});
    }
    // After each token the next byte must be a blank or the end, so a word and a quote that touch,
    // as in ab"c", are refused.
    if (*p != 0 && *p != ' ') return false;
  }
  return true;
}

enum class Form { Member, Whole, Listing };

struct Command {
  Form form;
  std::string archive;
  std::string folder;
  std::string member;
};

bool Parse(const ArchiverKindInfo& kind, const char* line, Command& command) {
  std::vector<Token> tokens;
  if (line == nullptr || !Tokenize(line, tokens)) return false;
  std::string switches;
  size_t i = 0;
  // The leading unquoted words are joined with single blanks, so extra blanks between switches
  // still match; for example -x  --i  -o becomes "-x --i -o".
  for (; i < tokens.size() && !tokens[i].quoted; ++i) switches += (i ? " " : "") + tokens[i].text;
  // args counts every token from the first quoted one on, unquoted ones included, so a stray word
  // after the arguments makes the count differ and the line is refused.
  const size_t args = tokens.size() - i;
  auto quoted = [&](size_t k) { return tokens[i + k].quoted; };
  if (switches == kind.memberSwitches && args == 3 && quoted(0) && quoted(1) && quoted(2)) {
    command = {Form::Member, tokens[i].text, tokens[i + 1].text, tokens[i + 2].text};
    return true;
  }
  if (switches == kind.wholeSwitches && args == 3 && quoted(0) && quoted(1) && !quoted(2) &&
      tokens[i + 2].text == "*.*") {
    command = {Form::Whole, tokens[i].text, tokens[i + 1].text, ""};
    return true;
  }
  if (kind.kind == ArchiverZip && switches == "-l --i" && args == 1 && quoted(0)) {
    command = {Form::Listing, tokens[i].text, "", ""};
    return true;
  }
  return false;
}

uint64_t FileSize(const std::string& path) {
  struct stat st;
  // 0 when the path cannot be examined or the file is empty.
  return ::lstat(path.c_str(), &st) == 0 && st.st_size > 0 ? uint64_t(st.st_size) : 0;
}

int32_t ExtractOne(IArchiveSystem& archives, const ArchiverKindInfo& kind, const Command& command) {
  // The member is checked again here because this entry can be called with any command line, not
  // only from ExtractMember.
  if (!IsSafeMemberName(command.member)) return ArchiverErrorMember;
  OpenedArchive archive;
  if (!OpenArchiveFile(archives, command.archive.c_str(), kind.formats, archive)) return ArchiverErrorArchive;
  const std::string wanted = MemberPath(command.member);
  // The result starts as the member error, so an archive without a matching listed member returns
  // it.
  int32_t result = ArchiverErrorMember;
  ArchiveStep step = ForEachMember(*archive.reader, [&](const ArchiveMember& m, MemberVerdict verdict) {
    // Names are compared after separator normalization on both sides; members with any verdict
    // other than Listed are passed over.
    if (verdict != MemberVerdict::Listed || MemberPath(m.name) != wanted) return true;
    const bool ok =
        archive.reader->Extract(command.folder.c_str(), wanted.c_str(), MemberFileLimit(m.name), nullptr);
    result = ok ? 0 : ArchiverErrorWrite;
    // Returning false stops the walk at the first match.
    return false;
  });
  // A damaged archive is reported as an archive error even when the member was found before the
  // damage.
  if (step == ArchiveStep::Damaged) return ArchiverErrorArchive;
  return result;
}

int32_t ExtractAll(IArchiveSystem& archives, const ArchiverKindInfo& kind, const Command& command) {
  // Every member is judged before anything is written.
  OpenedArchive archive;
  if (!OpenArchiveFile(archives, command.archive.c_str(), kind.formats, archive)) return ArchiverErrorArchive;
  bool refused = false;
  ArchiveStep step = ForEachMember(*archive.reader, [&](const ArchiveMember&, MemberVerdict verdict) {
    // The first refused member ends the walk, so no member is written when any one would be
    // refused.
    refused = refused || verdict == MemberVerdict::Refused;
    return !refused;
  });
  // A refusal is reported ahead of damage.
  if (refused) return ArchiverErrorMember;
  if (step == ArchiveStep::Damaged) return ArchiverErrorArchive;

  // The archive is opened again for the writing pass.
  if (!OpenArchiveFile(archives, command.archive.c_str(), kind.formats, archive)) return ArchiverErrorArchive;
  uint64_t budget = WriteBudget;
  int32_t result = 0;
  step = ForEachMember(*archive.reader, [&](const ArchiveMember& m, MemberVerdict verdict) {
    if (verdict != MemberVerdict::Listed) return true;
    const std::string path = MemberPath(m.name);
    // Each member gets the smaller of its own limit and what is left of the budget; with 10 bytes
    // left and a larger member limit, the member is held to 10 bytes.
    const uint64_t limit = std::min(MemberFileLimit(m.name), budget);
    if (!archive.reader->Extract(command.folder.c_str(), path.c_str(), limit, nullptr)) {
      result = ArchiverErrorWrite;
      return false;
    }
    const uint64_t written = FileSize(command.folder + path);
    // The budget goes down by the size found on disk, clamped at zero: with 100 bytes left and 150
    // written it becomes 0.
    budget -= written < budget ? written : budget;
    return true;
  });
  // Damage is only reported when no write failed; a write failure keeps its own error.
  if (result == 0 && step == ArchiveStep::Damaged) return ArchiverErrorArchive;
  return result;
}

int32_t WriteListing(IArchiveSystem& archives, const ArchiverKindInfo& kind, const Command& command,
                     char* output, uint32_t outputSize) {
  OpenedArchive archive;
  if (!OpenArchiveFile(archives, command.archive.c_str(), kind.formats, archive)) return ArchiverErrorArchive;
  size_t used = 0;
  for (const ListedMember& m : ListMembers(*archive.reader)) {
    // Sizes are clamped to 0x7FFFFFFF, and the compressed size is always written as 0.
    const uint64_t size = m.size > 0x7FFFFFFF ? 0x7FFFFFFF : m.size;
    const std::string line = m.name + " " + std::to_string(size) + " 0\n";
    // One byte is kept for the terminator: with 10 bytes of output, a 6-byte line fits (0 + 6 + 1
    // = 7), and a second one would need 13, so the listing stops there.
    if (used + line.size() + 1 > outputSize) break;  // whole lines only
    std::memcpy(output + used, line.data(), line.size());
    used += line.size();
  }
  if (outputSize > 0) output[used] = 0;
  return 0;
}

}  // namespace

const ArchiverKindInfo* FindArchiverKind(int32_t kind) {
  for (const ArchiverKindInfo& k : kinds) {
    if (k.kind == kind) return &k;
  }
  return nullptr;
}

int32_t RunArchiverCommand(IArchiveSystem& archives, int32_t kindNumber, const char* commandLine,
                           char* output, uint32_t outputSize) {
  // A null output is treated as a buffer of size 0, so nothing is ever written through it.
  if (output == nullptr) outputSize = 0;
  if (outputSize > 0) output[0] = 0;
  const ArchiverKindInfo* kind = FindArchiverKind(kindNumber);
  Command command;
  if (kind == nullptr || !Parse(*kind, commandLine, command)) return ArchiverErrorCommand;
  // A listing names no folder, so it runs before the folder check.
  if (command.form == Form::Listing) return WriteListing(archives, *kind, command, output, outputSize);
  const char* folder = TempFolder();
  // The folder must already exist and equal TempFolder() exactly; the command entry never creates
  // one.
  if (*folder == 0 || command.folder != folder) return ArchiverErrorFolder;
  return command.form == Form::Member ? ExtractOne(archives, *kind, command)
                                      : ExtractAll(archives, *kind, command);
}
