// A plug-in library of one kind handed to the host of another (a loader
// renamed .demoplug, an effect named as a loader, ...): every host calls
// its GetInfo through the one type every library's GetInfo has, and refuses
// the library cleanly by the first word of its record. Under the sanitizer
// build a call through another kind's type would end the run here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/effects/EffectPlugin.h"
#include "engine/mix/Attachment.h"
#include "loading/Loader.h"
#include "platform/library/ModuleCache.h"
#include "player/demo/DemoPlugin.h"
#include "support/Scratch.h"
#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

enum Kind { Loader, Demo, Effect, Renderer };
const char* const KindNames[] = {"loader", "demo", "effect", "voice renderer"};
// A shipped library of each kind and the extension each host takes.
const char* const Libraries[] = {"macrotune.so", "fps.demoplug", "lofi.efctplug", "ym2151.hsp"};
const char* const Extensions[] = {".so", ".demoplug", ".efctplug", ".hsp"};

// 1 when the host of kind loaded the library at path (a bare name in the
// working directory), 0 when it refused it. Effects and renderers count
// theirs in cache.
int32_t LoadAs(Kind host, const std::string& name, CModuleCache& cache) {
  switch (host) {
    case Loader: {
      CLoader loader;
      return loader.LoadDll(("./" + name).c_str(), nullptr);
    }
    case Demo: {
      CDemoPlugin slot;
      return slot.Load(("./" + name).c_str(), nullptr);
    }
    case Effect: {
      CEffectPlugin effect;
      return effect.Load(name.c_str(), cache);
    }
    case Renderer: {
      CAttachment attachment;
      return attachment.Load(("./" + name).c_str(), cache);
    }
  }
  return -1;
}

TEST(PluginKinds, EveryHostRefusesALibraryOfAnotherKind) {
  const std::string dir = tolvtest::ScratchDir("plugin_kinds");
  CModuleCache cache;
  {
    tolvtest::InDirectory here(dir);
    for (int library = Loader; library <= Renderer; ++library) {
      for (int host = Loader; host <= Renderer; ++host) {
        SCOPED_TRACE(std::string("a ") + KindNames[library] + " library as a " + KindNames[host]);
        // A copy under the host's extension, its own file, so that no host
        // finds a library another one opened.
        const std::string name = std::string("k") + char('0' + library) + char('0' + host) + Extensions[host];
        fs::copy_file(tolvtest::BinDir() + "/" + Libraries[library], dir + "/" + name);
        EXPECT_EQ(LoadAs(Kind(host), name, cache), library == host ? 1 : 0);
      }
    }
  }
  cache.FreeAll();
}

}  // namespace
