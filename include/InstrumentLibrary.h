#pragma once
// A song's instrument libraries: each holds banks of programs, each program
// entry an index into the song's instruments (-1 = none).
#include <cstdint>

struct InstrumentBank {
  char name[32];
  int32_t programCount;
  int32_t* instrument;  // programCount entries
};

struct InstrumentLibrary {
  char name[32];
  int32_t bankCount;
  InstrumentBank** banks;  // bankCount entries
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(InstrumentLibrary) == 40);
#else
static_assert(sizeof(InstrumentLibrary) == 48);
#endif
