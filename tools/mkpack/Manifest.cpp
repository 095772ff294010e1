/*
 * Splits the manifest into ManifestLine records. A '#' first cuts off the rest of its line. The
 * first word is the directive, later words with '=' past their first character become parameters,
 * and the remaining words become arguments in order. Lines and Resolve then query the loaded lines
 * and paths.
 */
#include "tools/mkpack/Manifest.h"

#include <fstream>
#include <sstream>

#include "base/Folders.h"

std::string ManifestLine::Param(const std::string& key, const std::string& fallback) const {
  auto it = params.find(key);
  return it == params.end() ? fallback : it->second;
}

bool Manifest::Load(const std::string& file, std::string* error) {
  path = file;
  folder = FolderOf(file);
  std::ifstream in(file);
  if (!in) {
    if (error) *error = file + ": cannot be read";
    return false;
  }
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const size_t hash = text.find('#');
    if (hash != std::string::npos) text.erase(hash);
    std::istringstream words(text);
    ManifestLine line;
    line.line = number;
    std::string word;
    while (words >> word) {
      const size_t eq = word.find('=');
      if (line.directive.empty()) {
        line.directive = word;
      } else if (eq != std::string::npos && eq > 0) {
        // A repeated key keeps its last value, and a word such as "=x" stays an argument.
        line.params[word.substr(0, eq)] = word.substr(eq + 1);
      } else {
        line.args.push_back(word);
      }
    }
    // Blank and comment-only lines are dropped, but each kept line still carries its file line
    // number.
    if (!line.directive.empty()) lines.push_back(std::move(line));
  }
  return true;
}

std::vector<const ManifestLine*> Manifest::Lines(const std::string& directive) const {
  std::vector<const ManifestLine*> out;
  for (const ManifestLine& l : lines) {
    if (l.directive == directive) out.push_back(&l);
  }
  return out;
}

// A leading '/' marks an absolute path, which is returned unchanged.
std::string Manifest::Resolve(const std::string& name) const {
  if (!name.empty() && name[0] == '/') return name;
  return InFolder(folder, name);
}
