#include "base/TextHelpers.h"

#include <cstring>

#include "base/TextLines.h"

namespace {

inline unsigned char At(const char* p) { return static_cast<unsigned char>(*p); }

inline bool IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }

// Copies into a bounded token buffer; a two-byte character is stored whole
// or not at all. One byte is always kept for the mark after the terminator.
struct TokenWriter {
  char* out;
  size_t limit;  // bytes of token text that fit
  size_t used = 0;
  bool needTrail = false;  // the last byte stored was a lead byte
  bool full = false;       // a byte did not fit: the copy has ended
  TokenWriter(char* o, size_t size) : out(o), limit(size >= 2 ? size - 2 : 0) {}
  void Put(char c) {
    if (full) return;
    if (needTrail) {  // its room was taken with the lead byte
      out[used++] = c;
      needTrail = false;
      return;
    }
    const bool lead = IsLeadByte(static_cast<unsigned char>(c));
    if (used + (lead ? 2 : 1) > limit) {
      full = true;
      return;
    }
    out[used++] = c;
    needTrail = lead;
  }
  void Finish(char mark, size_t size) {
    if (size >= 1) out[used] = 0;
    if (size >= 2) out[used + 1] = mark;
  }
};

}  // namespace

char* SkipBlanks(char* text) {
  while (IsBlank(At(text))) ++text;
  return text;
}

const char* SkipBlanks(const char* text) {
  while (IsBlank(At(text))) ++text;
  return text;
}

char* NextToken(char* text, char* out, size_t outSize) {
  TokenWriter writer(out, outSize);
  if (text == nullptr) {
    writer.Finish(0, outSize);
    return nullptr;
  }
  char* p = SkipBlanks(text);
  if ((p[0] == '/' && p[1] == '/') || p[0] == ';' || p[0] == '#' || p[0] == '*') {
    writer.Finish(0, outSize);
    return nullptr;
  }
  const bool quoted = p[0] == '"';
  if (quoted) ++p;
  char* const start = p;
  for (;;) {
    unsigned char c = At(p);
    if (c == 0) break;
    if (quoted ? c == '"' : (c == '\t' || c == '\n' || c == ' ')) break;
    if (c == '\\' && (p[1] == 'n' || p[1] == 't')) {
      ++p;
      *p = *p == 'n' ? '\n' : '\t';
      c = At(p);
    }
    // The byte after a copied byte goes along when it is a lead byte; the
    // byte after that is examined like any other.
    if (IsLeadByte(At(p + 1))) {
      writer.Put(static_cast<char>(c));
      writer.Put(p[1]);
      p += 2;
    } else {
      writer.Put(static_cast<char>(c));
      p += 1;
    }
  }
  char* rest;
  if (quoted) {
    writer.Finish('"', outSize);
    rest = *p != 0 ? p + 1 : p;
  } else {
    writer.Finish(0, outSize);
    // An empty token at a line feed steps over it, so that reading token
    // after token always moves on.
    rest = (p == start && *p == '\n') ? p + 1 : p;
  }
  return *SkipBlanks(rest) != 0 ? rest : nullptr;
}

int SplitTokens(char* text, char* const outs[], const size_t sizes[], int count) {
  if (text == nullptr) return 0;
  for (int i = 0; i < count; ++i) {
    text = NextToken(text, outs[i], sizes[i]);
    if (text == nullptr) return i + 1;
  }
  return count;
}

const char* GetFileName(const char* path, PathSeparators separators) {
  const char* name = path;
  for (const char* p = path; *p != 0;) {
    if (separators == PathSeparators::ShiftJis && IsLeadByte(At(p)) && p[1] != 0) {
      p += 2;
      continue;
    }
    if (*p == '/' || (*p == '\\' && separators != PathSeparators::SlashOnly)) name = p + 1;
    ++p;
  }
  return name;
}

const char* GetExtension(const char* path) {
  const char* ext = nullptr;
  for (const char* p = GetFileName(path); *p != 0;) {
    if (IsLeadByte(At(p)) && p[1] != 0) {
      p += 2;
      continue;
    }
    if (*p == '.') ext = p + 1;
    ++p;
  }
  return ext != nullptr ? ext : "";
}

int MatchPrefix(const char* text, const char* prefix) {
  int i = 0;
  while (prefix[i] != 0) {
    if (IsLeadByte(At(prefix + i))) {
      if (prefix[i + 1] == 0) {
        // A lead byte cut off by the end of the prefix.
        return text[i] == prefix[i] && text[i + 1] == 0 ? i + 1 : i;
      }
      if (text[i] != prefix[i] || text[i + 1] != prefix[i + 1]) return 0;
      i += 2;
    } else {
      if (text[i] != prefix[i]) return 0;
      i += 1;
    }
  }
  return i;
}

int MatchName(const char* text, const char* name) {
  if (name == nullptr) return text[0] == 0 ? 1 : 0;
  return std::strcmp(text, name) == 0 ? 1 : 0;
}

int MatchNoCase(const char* a, const char* b) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  for (;;) {
    unsigned char ca = At(a), cb = At(b);
    if (IsLeadByte(ca)) {
      if (ca != cb || a[1] != b[1]) return 0;
      if (a[1] == 0) return 1;
      a += 2;
      b += 2;
      continue;
    }
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
    if (ca != cb) return 0;
    if (ca == 0) return 1;
    ++a;
    ++b;
  }
}

int IsInLineList(const char* word, const char* list) {
  char line[256];
  for (const char* p = list; (p = NextLine(p, line)) != nullptr;) {
    if (line[0] != 0 && MatchNoCase(line, word)) return 0;
  }
  return 1;
}
