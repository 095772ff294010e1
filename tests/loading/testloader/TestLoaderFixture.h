/*
 * Gives each test a freshly opened testloader.so from the binary directory. Its five test exports
 * are looked up by name, and the configuration is reset to the defaults with an empty log.
 * Configure installs a configuration and then clears the log, so later entries and maxInside count
 * from that point on. Log copies the plug-in's entries out, and Messages keeps only their codes.
 */
#pragma once
// The test loader plug-in opened for a test: its configuration and log
// entries, read through the functions the library exports for tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoaderInfo.h"
#include "TestLoaderApi.h"
#include "platform/library/DynamicLibrary.h"
#include "support/TestPaths.h"

class TestLoaderPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    path = tolvtest::BinDir() + "/testloader.so";
    module = SystemLibraries().Open(path.c_str());
    ASSERT_NE(module, nullptr) << path;
    auto sym = [this](const char* name) { return SystemLibraries().Symbol(module, name); };
    configure = reinterpret_cast<TestLoaderConfigureFn>(sym("TestLoaderConfigure"));
    log = reinterpret_cast<TestLoaderLogFn>(sym("TestLoaderLog"));
    clear = reinterpret_cast<TestLoaderClearFn>(sym("TestLoaderClear"));
    maxInside = reinterpret_cast<TestLoaderMaxInsideFn>(sym("TestLoaderMaxInside"));
    callSlot = reinterpret_cast<TestLoaderCallSlotFn>(sym("TestLoaderCallSlot"));
    // If any symbol is missing, the ASSERT ends SetUp before a null function pointer can be
    // called.
    ASSERT_TRUE(configure && log && clear && maxInside && callSlot);
    Configure(TestLoaderDefaults);
  }
  void TearDown() override {
    // module is null when opening failed, so only a library that actually opened is closed.
    if (module) SystemLibraries().Close(module);
  }
  void Configure(TestLoaderConfig c) {
    configure(&c);
    clear();
  }
  std::vector<TestLoaderLogEntry> Log() {
    int32_t n = 0;
    const TestLoaderLogEntry* e = log(&n);
    // The copy is taken immediately, because the plug-in's pointer becomes invalid once its log
    // grows.
    return std::vector<TestLoaderLogEntry>(e, e + n);
  }
  std::vector<int32_t> Messages() {
    std::vector<int32_t> ms;
    for (auto& e : Log()) ms.push_back(e.message);
    return ms;
  }

  std::string path;
  ModuleHandle module = nullptr;
  TestLoaderConfigureFn configure = nullptr;
  TestLoaderLogFn log = nullptr;
  TestLoaderClearFn clear = nullptr;
  TestLoaderMaxInsideFn maxInside = nullptr;
  TestLoaderCallSlotFn callSlot = nullptr;
};
