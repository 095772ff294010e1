// The CYM reader on a byte buffer (see ReaderFuzz.h), its songs rendered
// through the real ym2151.hsp of the build's bin/ folder.
#include <string>
#include <vector>

#include "base/Folders.h"
#include "fuzz/ReaderFuzz.h"
#include "platform/library/DynamicLibrary.h"
#include "platform/library/ModuleCache.h"
#include "plugins/loaders/opmlog/CymReader.h"

namespace {
// Bare library names from bin/ beside the fuzz folder.
class BinLibraries : public IDynamicLibraries {
 public:
  ModuleHandle Open(const char* path, const std::vector<std::string>&) override {
    return SystemLibraries().Open(path, {InFolder(ProgramDirectory(), "../bin")});
  }
  using IDynamicLibraries::Open;
  void* Symbol(ModuleHandle module, const char* name) override {
    return SystemLibraries().Symbol(module, name);
  }
  void Close(ModuleHandle module) override { SystemLibraries().Close(module); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static BinLibraries* libraries = new BinLibraries;
  static CModuleCache* cache = new CModuleCache(*libraries);
  static const SongServices services{nullptr, nullptr, nullptr, cache, 1.0};
  return FuzzReader(opmlog::ReadCymBytes, data, size, services);
}
