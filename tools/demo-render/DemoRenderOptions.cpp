/*
 * Reads tolv-demo-render's command line into DemoRenderOptions through ReadToolArguments, using
 * lambdas that write into opt and error. After the loop it checks the rules that span arguments:
 * --song and --tone exclude each other, exactly one OUTDIR that is not "-", and every key's frame
 * falls inside the frames run. ParseKeyName turns a key name into a code: a letter or digit
 * becomes its uppercase character code; names, f1 to f12 and numbers become VK_ codes or the
 * number itself.
 */
#include "DemoRenderOptions.h"

#include <cctype>
#include <cstdlib>

#include "ToolSupport.h"
#include "WinNumbers.h"

const char* const DemoRenderUsage =
    "usage: tolv-demo-render [--skin FILE] [--song SONG | --tone HZ] [--frames N] [--every K]\n"
    "                        [--key FRAME:[ctrl+]KEY]... OUTDIR\n"
    "  runs the skin (default startup.skin) 40 ms a frame and writes OUTDIR/frame-NNNN.png every K\n"
    "  frames (default 100 frames, every one); KEY is a letter or digit, space, pgup, pgdn, up, down,\n"
    "  left, right, enter, tab, esc, f1 ... f12 or a number; exit 1 when the skin or song fails";

namespace {

bool ParseKey(const std::string& text, DemoRenderKey& key) {
  const size_t colon = text.find(':');
  // ParseCountValue permits no sign or spaces in FRAME. For "250:Ctrl+S" the frame is 250 and the
  // name is lowercased to "ctrl+s", so ctrl is set and "s" becomes 'S', 83.
  if (colon == std::string::npos || !ParseCountValue(text.substr(0, colon), 0, 100000000, key.frame))
    return false;
  std::string name = text.substr(colon + 1);
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  key.ctrl = name.rfind("ctrl+", 0) == 0;
  if (key.ctrl) name = name.substr(5);
  key.key = ParseKeyName(name);
  return key.key >= 0;
}

}  // namespace

int32_t ParseKeyName(const std::string& name) {
  // A single letter or digit gives its uppercase code: "a" gives 65 and "7" gives 55. The names
  // "f" and "x" land here too.
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
    return std::toupper(static_cast<unsigned char>(name[0]));
  struct Named {
    const char* name;
    int32_t key;
  } static const named[] = {
      {"space", VK_SPACE}, {"pgup", VK_PRIOR},  {"pgdn", VK_NEXT},    {"up", VK_UP},   {"down", VK_DOWN},
      {"left", VK_LEFT},   {"right", VK_RIGHT}, {"enter", VK_RETURN}, {"tab", VK_TAB}, {"esc", VK_ESCAPE}};
  for (const Named& n : named)
    if (name == n.name) return n.key;
  int32_t f = 0;
  // "f5" gives VK_F1 + 4. "f0" and "f13" fail the range and fall through to the checks below.
  if (name.size() >= 2 && name[0] == 'f' && ParseCountValue(name.substr(1), 1, 12, f)) return VK_F1 + f - 1;
  if (name.size() > 2 && name[0] == '0' && name[1] == 'x') {
    char* end = nullptr;
    const long v = std::strtol(name.c_str() + 2, &end, 16);
    // "0x41" gives 65. Zero, 256 and up, and trailing junk fall through.
    if (*end == 0 && v > 0 && v < 256) return int32_t(v);
  }
  // A decimal key code; one digit alone is the digit's key (above).
  int32_t code = 0;
  // Leading zeros are accepted, so "013" gives 13; "00" fails the lower bound.
  if (name.size() >= 2 && ParseCountValue(name, 1, 255, code)) return code;
  return -1;
}

bool ParseDemoRenderOptions(int argc, char** argv, DemoRenderOptions& opt, std::string& error) {
  bool tone = false;
  const auto help = [&opt](const std::string&) {
    opt.help = true;
    return ArgumentStep::Done;
  };
  const auto option = [&](const std::string& name, const std::string& value) -> ArgumentStep {
    if (name == "--skin") {
      opt.skin = value;
    } else if (name == "--song") {
      opt.song = value;
    } else if (name == "--tone") {
      char* end = nullptr;
      opt.toneHz = std::strtod(value.c_str(), &end);
      // The negated comparison also refuses NaN. An empty value parses to 0 and is refused as
      // well.
      if (*end || !(opt.toneHz > 0 && opt.toneHz < 22050)) {
        error = "--tone wants a frequency above 0 and below 22050";
        return ArgumentStep::Fail;
      }
      tone = true;
    } else if (name == "--frames") {
      if (!ParseCountValue(value, 1, 1000000, opt.frames)) {
        error = "--frames wants 1 ... 1000000";
        return ArgumentStep::Fail;
      }
    } else if (name == "--every") {
      if (!ParseCountValue(value, 1, 1000000, opt.every)) {
        error = "--every wants 1 ... 1000000";
        return ArgumentStep::Fail;
      }
    } else {  // --key
      DemoRenderKey key{};
      if (!ParseKey(value, key)) {
        error = "bad --key " + value + " (FRAME:[ctrl+]KEY)";
        return ArgumentStep::Fail;
      }
      // Keys are kept in the order given, and repeats are allowed.
      opt.keys.push_back(key);
    }
    return ArgumentStep::Next;
  };
  const auto outDir = [&](const std::string& arg) {
    if (!opt.outDir.empty()) {
      error = "one OUTDIR only";
      return ArgumentStep::Fail;
    }
    opt.outDir = arg;
    return ArgumentStep::Next;
  };
  if (!ReadToolArguments(argc, argv, {"--help", "-h"},
                         {"--skin", "--song", "--tone", "--frames", "--every", "--key"}, help, option, outDir,
                         error))
    return false;
  // Help stops the reading and skips the checks below, so "--help" needs no OUTDIR.
  if (opt.help) return true;
  if (tone && !opt.song.empty()) {
    error = "--song and --tone exclude each other";
    return false;
  }
  if (opt.outDir.empty()) {
    error = "no OUTDIR";
    return false;
  }
  // The frames are files in a folder: no stream takes them.
  if (opt.outDir == "-") {
    error = "OUTDIR - is no folder (the frames are files)";
    return false;
  }
  for (const DemoRenderKey& key : opt.keys) {
    // With --frames 100 the frames are 0 to 99, so a key at frame 100 is refused.
    if (key.frame >= opt.frames) {
      error = "--key for frame " + std::to_string(key.frame) + ": it never comes (--frames " +
              std::to_string(opt.frames) + " runs frames 0 to " + std::to_string(opt.frames - 1) + ")";
      return false;
    }
  }
  return true;
}
