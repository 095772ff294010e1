#pragma once
// What each archiver kind is (library name, entry prefix, formats read,
// command switches) and the work of its command entry.
#include <cstdint>

class IArchiveSystem;

struct ArchiverKindInfo {
  int32_t kind;
  const char* library;         // the library name Load asks for
  const char* prefix;          // entries are prefix + "OpenArchive", ...; the command entry is prefix alone
  uint32_t formats;            // ArchiveFormat bits the kind reads
  const char* memberSwitches;  // one member into a folder
  const char* wholeSwitches;   // every member into a folder
};

// The kind's record; null for a kind other than 1 to 4.
const ArchiverKindInfo* FindArchiverKind(int32_t kind);

// Carries out one command line of kind on archives read by archives, only
// in the forms the program
// builds (folder: the private folder, exactly):
//   member:  <member switches> "archive" "folder" "member"
//   whole:   <whole switches> "archive" "folder" *.*
//   listing (zip only): -l --i "archive"  -> one line per member,
//            "name size compressedsize", in output
// 0 on success, else an ArchiverError. output (outputSize bytes, may be 0)
// receives console text, always terminated when it has room.
int32_t RunArchiverCommand(IArchiveSystem& archives, int32_t kind, const char* commandLine, char* output,
                           uint32_t outputSize);
