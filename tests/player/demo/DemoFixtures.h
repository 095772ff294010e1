#pragma once
// What the demo host's tests share: the test libraries' paths, the shared
// log (cleared, read, given actions and record overrides), and whether a
// library is still loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestDemoApi.h"
#include "support/TestPaths.h"

namespace demotest {

inline std::string Fixture(const std::string& name) { return tolvtest::TestDir() + "/" + name + ".demoplug"; }

inline TestDemoLog& Log() { return *TestDemoSharedLog(); }

inline void ClearLog() { std::memset(&Log(), 0, sizeof(TestDemoLog)); }

// True while the process has the library loaded (dlopen without loading).
inline bool Loaded(const std::string& name) {
  void* handle = dlopen(Fixture(name).c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return false;
  dlclose(handle);
  return true;
}

// The events of a source (all when empty) with that message, in order.
inline std::vector<TestDemoEvent> Events(const std::string& source, int32_t message) {
  std::vector<TestDemoEvent> out;
  for (int32_t i = 0; i < Log().count; ++i) {
    const TestDemoEvent& e = Log().events[i];
    if ((source.empty() || source == e.source) && e.message == message) out.push_back(e);
  }
  return out;
}

inline int Count(const std::string& source, int32_t message) { return int(Events(source, message).size()); }

// The messages of a source in order (class and instance level).
inline std::vector<int32_t> Messages(const std::string& source) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < Log().count; ++i)
    if (source == Log().events[i].source) out.push_back(Log().events[i].message);
  return out;
}

inline TestDemoAction& AddAction(int32_t trigger, int32_t kind, const std::string& source = "",
                                 int32_t instance = 0, intptr_t arg1 = 0, intptr_t arg2 = 0,
                                 intptr_t arg3 = 0, const std::string& text = "", int32_t times = -1) {
  for (TestDemoAction& action : Log().actions) {
    if (action.used) continue;
    action = TestDemoAction{};
    action.used = 1;
    action.trigger = trigger;
    std::strncpy(action.source, source.c_str(), sizeof action.source - 1);
    action.instance = instance;
    action.kind = kind;
    action.arg1 = arg1, action.arg2 = arg2, action.arg3 = arg3;
    std::strncpy(action.text, text.c_str(), sizeof action.text - 1);
    action.times = times;
    return action;
  }
  ADD_FAILURE() << "no free action";
  return Log().actions[0];
}

inline TestDemoRecordOverride& Override(const std::string& source) {
  TestDemoRecordOverride& o = Log().record;
  o = TestDemoRecordOverride{};
  o.used = 1;
  std::strncpy(o.source, source.c_str(), sizeof o.source - 1);
  return o;
}

}  // namespace demotest
