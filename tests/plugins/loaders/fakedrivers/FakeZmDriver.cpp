// fake-zmdrive: a stand-in ZMS/ZMD driver for the tests (never shipped). It
// logs its arguments, opens the ZMS/ZMD driver's window and plays until it
// is closed or its time limit ends.
#include "DriverSharedBlock.h"
#include "FakeDriver.h"

int main(int argc, char** argv) {
  fake::LogStart(argc, argv);
  DriverWindowHost window;
  if (!window.Create(ZmusicWindowClass)) {
    fake::Log("no window");
    return 1;
  }
  const auto until = fake::Clock::now() + std::chrono::milliseconds(fake::LimitMs());
  while (fake::Clock::now() < until)
    if (fake::ServeWindow(window, 20, 0)) break;
  window.Remove();
  fake::Log("exit");
  return 0;
}
