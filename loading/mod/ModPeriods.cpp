/*
 * Maps an Amiga period to a note number by a linear scan of a descending period table.
 */
#include "loading/mod/ModPeriods.h"

const int ModPeriodTable[ModPeriodCount] = {
    1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 907, 856, 808, 762, 720, 678, 640,
    604,  570,  538,  508,  480,  453,  428,  404,  381,  360,  339, 320, 302, 285, 269, 254, 240, 226,
    214,  202,  190,  180,  170,  160,  151,  143,  135,  127,  120, 113, 107, 101, 95,  90,  85,  80,
    75,   71,   67,   63,   60,   56,   53,   50,   47,   45,   42,  40,  37,  35,  33,  31,  30,  28};

int ModNoteFromPeriod(int period) {
  for (int i = 0; i < ModPeriodCount; ++i)
    if (ModPeriodTable[i] <= period) return 12 + i;
  return 12 + ModPeriodCount - 1;
}
