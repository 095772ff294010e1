// tolv-mkpack: the asset builder.
//
//   tolv-mkpack build MANIFEST OUTDIR [--fonts DIR] [--depfile FILE]
//       writes the resource pack, the loose sheets and the copied files the
//       manifest names into OUTDIR; --depfile lists every input read for
//       the build system (the first output is the depfile's target).
//   tolv-mkpack preview PACK OUT.png [SHEET.bmp...]
//       draws a contact sheet of the pack (and the sheets given).
//
// Exit status: 0 done, 1 failed (one line on standard error), 2 bad
// arguments.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ToolSupport.h"
#include "tools/mkpack/AssetBuilder.h"
#include "tools/mkpack/AssetFiles.h"
#include "tools/mkpack/Preview.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: tolv-mkpack build MANIFEST OUTDIR [--fonts DIR] [--depfile FILE]\n"
               "       tolv-mkpack preview PACK OUT.png [SHEET.bmp...]\n");
  return 2;
}

std::string Escaped(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '\\' || c == '#' || c == '$') out += '\\';
    out += c;
  }
  return out;
}

// argv[0] is "build".
int Build(int argc, char** argv) {
  std::string fonts, depfile, error;
  std::vector<std::string> positional;
  const auto option = [&](const std::string& name, const std::string& value) {
    (name == "--fonts" ? fonts : depfile) = value;
    return ArgumentStep::Next;
  };
  const auto file = [&positional](const std::string& argument) {
    positional.push_back(argument);
    return ArgumentStep::Next;
  };
  if (!ReadToolArguments(argc, argv, {}, {"--fonts", "--depfile"}, nullptr, option, file, error)) {
    std::fprintf(stderr, "tolv-mkpack: %s\n", error.c_str());
    return Usage();
  }
  if (positional.size() != 2) return Usage();
  AssetBuildResult result;
  if (!BuildAssets(positional[0], positional[1], fonts, result, &error)) {
    std::fprintf(stderr, "tolv-mkpack: %s\n", error.c_str());
    return 1;
  }
  if (!depfile.empty() && !result.outputs.empty()) {
    std::string text = Escaped(result.outputs[0]) + ":";
    for (const std::string& input : result.inputs) text += " \\\n  " + Escaped(input);
    text += "\n";
    if (!WriteFileBytes(depfile, std::vector<uint8_t>(text.begin(), text.end()), &error)) {
      std::fprintf(stderr, "tolv-mkpack: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  if (std::strcmp(argv[1], "build") == 0) return Build(argc - 1, argv + 1);
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (std::strcmp(argv[1], "preview") == 0) {
    if (args.size() < 2) return Usage();
    std::string error;
    if (!DrawPackPreview(args[0], args[1], std::vector<std::string>(args.begin() + 2, args.end()), &error)) {
      std::fprintf(stderr, "tolv-mkpack: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  return Usage();
}
