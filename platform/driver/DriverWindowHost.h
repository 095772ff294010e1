#pragma once
// The driver side of a driver window (DriverWindow.h): the socket a driver
// program listens on while it runs, and the lines its callers send.
#include <string>

class DriverWindowHost {
 public:
  DriverWindowHost() = default;
  ~DriverWindowHost() { Remove(); }
  DriverWindowHost(const DriverWindowHost&) = delete;
  DriverWindowHost& operator=(const DriverWindowHost&) = delete;

  // Makes the driver folder (mode 0700) when it is missing, checks it and
  // listens on the class's socket; a stale socket of the name is replaced.
  // False when the folder is refused, the name is too long or a window of
  // the class is already open.
  bool Create(const char* windowClass);
  // Waits up to timeoutMs for a caller and reads its line (the line end
  // dropped, at most DriverLineBytes). True when a line came; the caller
  // stays connected until Answer or the next call.
  bool NextLine(int timeoutMs, std::string& line);
  // Sends text and a line feed to the caller of the last line, then hangs up.
  void Answer(const char* text);
  // Stops listening and removes the socket's name.
  void Remove();
  const std::string& Path() const { return path_; }

 private:
  void HangUp();
  int listen_ = -1;
  int peer_ = -1;
  std::string path_;
};
