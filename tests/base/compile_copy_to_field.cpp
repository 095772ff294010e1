// Compiled only (tests/CMakeLists.txt): a text array that the field cannot
// hold must not compile, one it can must.
#include "base/TextCopy.h"

struct Record {
  char name[8];
};

void Fits(Record& r) {
  const char text[8] = "seven..";
  CopyToField(r.name, text);
}

#ifdef TOLV_TOO_LONG
void TooLong(Record& r) {
  const char text[9] = "eight...";
  CopyToField(r.name, text);
}
#endif
