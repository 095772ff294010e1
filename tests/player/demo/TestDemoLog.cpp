/*
 * Holds the single shared log and appends each recorded call to it; once TestDemoMaxEvents entries
 * are filled, later calls are dropped silently.
 */
#include <cstring>

#include "TestDemoApi.h"

namespace {
TestDemoLog Log;
}

TestDemoLog* TestDemoSharedLog() { return &Log; }

void TestDemoRecord(const char* source, int32_t message, int32_t instance, intptr_t a, intptr_t b) {
  if (Log.count >= TestDemoMaxEvents) return;
  TestDemoEvent& e = Log.events[Log.count++];
  std::strncpy(e.source, source, sizeof e.source - 1);
  e.source[sizeof e.source - 1] = 0;
  e.message = message;
  e.instance = instance;
  e.a = a;
  e.b = b;
}
