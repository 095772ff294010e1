/*
 * Turns tolv-render's argv into RenderOptions. ReadToolArguments hands each argument to flag,
 * option or argument. Positional words collect in a two-slot array that is copied to song and out
 * only after every check passes. Unlike tolv-play, --help ends the parse at once.
 */
#include "RenderOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ToolSupport.h"

const char* const RenderUsage =
    "usage: tolv-render [--wavemix 0|1] [--block FRAMES] [--seconds S] [--ini FILE] "
    "[--effect LIBRARY] [--force] SONG [OUT.wav | -]\n"
    "  OUT - is standard output (the two lines of figures then go to standard error)";

bool ParseRenderOptions(int argc, char** argv, RenderOptions& o, std::string& error) {
  // Slot 0 is SONG and slot 1 is OUT. An unfilled slot stays empty, which leaves out empty,
  // meaning no WAVE file.
  std::string positional[2];
  int count = 0;
  const auto flag = [&](const std::string& name) {
    if (name == "--force") {
      o.force = true;
      return ArgumentStep::Next;
    }
    o.help = true;  // --help or -h: the usage, nothing else
    return ArgumentStep::Done;
  };
  const auto option = [&](const std::string& name, const std::string& value) {
    bool ok = true;
    // --wavemix takes 0 or 1, and --block takes 1 to 1<<20 (1048576) frames. --ini and --effect
    // take any non-empty value.
    if (name == "--wavemix")
      ok = ParseCountValue(value, 0, 1, o.wavemix);
    else if (name == "--block")
      ok = ParseCountValue(value, 1, 1 << 20, o.block);
    else if (name == "--seconds")
      ok = ParseSecondsValue(value, o.seconds);
    else if (name == "--ini")
      ok = !(o.ini = value).empty();
    else  // --effect
      ok = !(o.effect = value).empty();
    if (!ok) {
      error = "bad value for " + name + ": " + value;
      return ArgumentStep::Fail;
    }
    return ArgumentStep::Next;
  };
  const auto argument = [&](const std::string& arg) {
    // A third positional word fails, so count never passes 2.
    if (count == 2) {
      error = "too many arguments";
      return ArgumentStep::Fail;
    }
    positional[count++] = arg;
    return ArgumentStep::Next;
  };
  if (!ReadToolArguments(argc, argv, {"--help", "-h", "--force"},
                         {"--wavemix", "--block", "--seconds", "--ini", "--effect"}, flag, option, argument,
                         error))
    return false;
  // With --help, song and out stay unset and nothing else is checked.
  if (o.help) return true;
  if (count == 0 || positional[0].empty()) {
    error = "no song given";
    return false;
  }
  // An OUT given as an empty word is refused, since an empty out means no WAVE file.
  if (count == 2 && positional[1].empty()) {
    error = "empty OUT name";
    return false;
  }
  o.song = positional[0];
  o.out = positional[1];
  return true;
}
