#pragma once
// The Amiga period table of the MOD reader: notes 12..83.
constexpr int ModPeriodCount = 72;
extern const int ModPeriodTable[ModPeriodCount];

// 12 + the index of the first entry <= period (1712 and above give 12);
// a period below the last entry (28) is taken as the highest note, 83.
int ModNoteFromPeriod(int period);
