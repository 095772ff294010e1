#include "loading/BuiltinReaders.h"

#include <cstring>

#include "loading/it/ItReader.h"
#include "loading/midi/MidReader.h"
#include "loading/mod/ModReader.h"
#include "loading/s3m/S3mReader.h"
#include "loading/xm/XmReader.h"

namespace {
// Addresses only: the table is complete before any code runs, whatever the
// order the records' files are initialised in.
constinit const BuiltinReader* const standardReaders[] = {
    &ModBuiltinReader, &S3mBuiltinReader, &XmBuiltinReader, &ItBuiltinReader, &MidBuiltinReader,
};
}  // namespace

BuiltinReaderTable StandardReaders() { return standardReaders; }

const BuiltinReader* FindBuiltinReader(BuiltinReaderTable table, const char* moduleName) {
  if (!moduleName) return nullptr;
  for (const BuiltinReader* reader : table)
    if (reader && std::strcmp(reader->module, moduleName) == 0) return reader;
  return nullptr;
}
