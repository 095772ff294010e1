#pragma once
// The asset manifest (assets/pack.txt): one directive a line, '#' starts a
// comment; a directive's words are its arguments and its name=value words
// its parameters.
//
//   palette FILE                      the palette contract (256 lines)
//   fonts FOLDER                      where PCF fonts are found by name
//   pack NAME COUNT                   the resource pack and its entry count
//   entry N NAME KIND [SOURCE] k=v... pack entry N (kinds: AssetBuilder.h)
//   sheet NAME ART                    a loose bitmap from a text-art file
//   copy FILE TARGET                  a file copied beside the pack
#include <map>
#include <string>
#include <vector>

struct ManifestLine {
  int line = 0;
  std::string directive;
  std::vector<std::string> args;
  std::map<std::string, std::string> params;

  // A parameter, or fallback when missing.
  std::string Param(const std::string& key, const std::string& fallback = "") const;
  bool Has(const std::string& key) const { return params.count(key) != 0; }
};

struct Manifest {
  std::string path;    // the manifest file
  std::string folder;  // its folder: relative paths start here
  std::vector<ManifestLine> lines;

  // False, with *error set, when the file cannot be read or a line is
  // malformed.
  bool Load(const std::string& file, std::string* error);
  // The lines of one directive, in file order.
  std::vector<const ManifestLine*> Lines(const std::string& directive) const;
  // The path a manifest argument names (relative to the manifest's folder).
  std::string Resolve(const std::string& name) const;
};
