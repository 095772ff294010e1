/*
 * Turns tolv-play's argv into PlayOptions. ReadToolArguments calls one of three callbacks for each
 * argument, and each callback either fills o or sets error and returns Fail.
 */
#include "PlayOptions.h"

#include "ToolSupport.h"

const char* const PlayUsage = "usage: tolv-play [--ini FILE] [--seconds S] SONG";

bool ParsePlayOptions(int argc, char** argv, PlayOptions& o, std::string& error) {
  // --help only marks the options and returns Next, so a later bad argument still fails the parse.
  const auto help = [&](const std::string&) {
    o.help = true;
    return ArgumentStep::Next;
  };
  const auto option = [&](const std::string& name, const std::string& value) {
    if (name == "--ini") {
      if (value.empty()) {
        error = "bad value for --ini";
        return ArgumentStep::Fail;
      }
      o.ini = value;
    } else if (!ParseSecondsValue(value, o.seconds)) {  // --seconds
      error = "bad value for --seconds: " + value;
      return ArgumentStep::Fail;
    }
    return ArgumentStep::Next;
  };
  const auto song = [&](const std::string& arg) {
    if (!o.song.empty()) {
      error = "too many arguments";
      return ArgumentStep::Fail;
    }
    o.song = arg;
    return ArgumentStep::Next;
  };
  if (!ReadToolArguments(argc, argv, {"--help"}, {"--ini", "--seconds"}, help, option, song, error))
    return false;
  // The song is required only without --help.
  if (o.song.empty() && !o.help) {
    error = "no song given";
    return false;
  }
  return true;
}
