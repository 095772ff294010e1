// The bounded copies: byte cut, zero fill, and whole Shift-JIS characters
// with a half character kept or dropped; every copy ends in a terminator
// inside its buffer and never writes past it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/TextCopy.h"

namespace {

// Two-byte characters (lead byte 0x82).
const std::string kA = "\x82\xa0", kI = "\x82\xa2";

enum class Form { Text, Padded, Keep, Drop };

struct CopyCase {
  const char* name;
  Form form;
  const char* text;  // may be null
  size_t length;     // SIZE_MAX: up to the terminator
  size_t size;       // of the buffer
  std::string out;   // the whole buffer afterwards; '#' for bytes left as they were
  size_t copied;
};

size_t Copy(const CopyCase& c, char* out) {
  switch (c.form) {
    case Form::Text:
      return CopyText(out, c.size, c.text, c.length);
    case Form::Padded:
      return CopyTextPadded(out, c.size, c.text, c.length);
    case Form::Keep:
      return CopyWholeChars(out, c.size, c.text, c.length, HalfChar::Keep);
    case Form::Drop:
      return CopyWholeChars(out, c.size, c.text, c.length, HalfChar::Drop);
  }
  return 0;
}

TEST(TextCopy, EveryFormIsBoundedAndTerminated) {
  const std::string ai = kA + kI;
  const std::string abHalf = "ab\x82";
  const std::string s = std::string(1, '\0');
  const CopyCase cases[] = {
      {"fits", Form::Text, "abc", SIZE_MAX, 6, "abc" + s + "##", 3},
      {"cut at the room", Form::Text, "abcdef", SIZE_MAX, 4, "abc" + s, 3},
      {"cut at the length", Form::Text, "abcdef", 2, 6, "ab" + s + "###", 2},
      {"null text", Form::Text, nullptr, SIZE_MAX, 3, s + "##", 0},
      {"no room at all", Form::Text, "abc", SIZE_MAX, 0, "###", 0},
      {"byte cut splits a character", Form::Text, ai.c_str(), SIZE_MAX, 4, kA + "\x82" + s, 3},
      {"zero fill", Form::Padded, "ab", SIZE_MAX, 6, "ab" + s + s + s + s, 2},
      {"zero fill of null", Form::Padded, nullptr, SIZE_MAX, 3, s + s + s, 0},
      {"zero fill at the length", Form::Padded, "abcd", 1, 4, "a" + s + s + s, 1},
      {"whole characters", Form::Keep, ai.c_str(), SIZE_MAX, 4, kA + s + "#", 2},
      {"a half character kept", Form::Keep, abHalf.c_str(), SIZE_MAX, 6, abHalf + s + "##", 3},
      {"a half character dropped", Form::Drop, abHalf.c_str(), SIZE_MAX, 6, "ab" + s + "###", 2},
      {"the length ends a pair", Form::Keep, ai.c_str(), 3, 6, kA + "\x82" + s + "##", 3},
      {"the length ends a pair, dropped", Form::Drop, ai.c_str(), 3, 6, kA + s + "###", 2},
  };
  for (const CopyCase& c : cases) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(Copy(c, buffer), c.copied) << c.name;
    EXPECT_EQ(std::string(buffer, c.out.size()), c.out) << c.name;
    EXPECT_EQ(std::string(buffer + c.out.size(), sizeof buffer - c.out.size()),
              std::string(sizeof buffer - c.out.size(), '#'))
        << c.name << ": written past the buffer";
  }
}

// A name field of a record: the text whole, then zeros to the field's end
// whatever the field held (a too small field does not compile:
// tests/base/compile_copy_to_field.cpp).
TEST(TextCopy, FieldTakesTheWholeTextAndZerosTheRest) {
  struct {
    char name[8];
  } record;
  const char full[8] = "1234567";
  const char shortText[8] = "ab";
  const char fileName[4] = {'x', 'y', 'z', 0};
  std::memset(record.name, '#', sizeof record.name);
  EXPECT_EQ(CopyToField(record.name, full), 7u);
  EXPECT_EQ(std::string(record.name, 8), std::string("1234567") + '\0');
  EXPECT_EQ(CopyToField(record.name, shortText), 2u);
  EXPECT_EQ(std::string(record.name, 8), std::string("ab") + std::string(6, '\0'));
  std::memset(record.name, '#', sizeof record.name);
  EXPECT_EQ(CopyToField(record.name, fileName), 3u);
  EXPECT_EQ(std::string(record.name, 8), std::string("xyz") + std::string(5, '\0'));
  EXPECT_EQ(CopyToField(record.name, "General"), 7u);  // a literal is an array too
  EXPECT_STREQ(record.name, "General");
}

}  // namespace
