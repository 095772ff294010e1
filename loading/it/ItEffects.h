#pragma once
// The IT effect list as the format numbers it: A = 1 ... Z = 26, the
// sub-command in the high nibble of effect S's parameter, and the volume
// column's ranges.

enum ItEffect : int {
  ItSetSpeed = 1,           // A
  ItPositionJump,           // B
  ItPatternBreak,           // C
  ItVolumeSlide,            // D
  ItPortamentoDown,         // E
  ItPortamentoUp,           // F
  ItTonePortamento,         // G
  ItVibrato,                // H
  ItTremor,                 // I
  ItArpeggio,               // J
  ItVibratoVolumeSlide,     // K
  ItPortamentoVolumeSlide,  // L
  ItChannelVolume,          // M
  ItChannelVolumeSlide,     // N
  ItSampleOffset,           // O
  ItPanSlide,               // P
  ItRetrigger,              // Q
  ItTremolo,                // R
  ItSpecial,                // S
  ItSetTempo,               // T
  ItFineVibrato,            // U
  ItGlobalVolume,           // V
  ItGlobalVolumeSlide,      // W
  ItSetPan,                 // X
  ItPanbrello,              // Y
  ItMidiMacro,              // Z
};

// Sxy: x selects the command, y is its value.
enum ItSpecialEffect : int {
  ItPastNoteAction = 0x7,  // S70 cut, S71 off, S72 fade the past notes; S73..S7C envelopes, NNA
  ItSetPanPosition = 0x8,
  ItNoteCut = 0xC,
  ItNoteDelay = 0xD,
  ItPatternDelay = 0xE,
};

// Volume column ranges (inclusive).
enum ItVolumeColumn : int {
  ItColumnVolume = 0,            // 0..64
  ItColumnFineUp = 65,           // 65..74
  ItColumnFineDown = 75,         // 75..84
  ItColumnSlideUp = 85,          // 85..94
  ItColumnSlideDown = 95,        // 95..104
  ItColumnPortamentoDown = 105,  // 105..114
  ItColumnPortamentoUp = 115,    // 115..124
  ItColumnPan = 128,             // 128..192
  ItColumnTonePortamento = 193,  // 193..202
  ItColumnVibrato = 203,         // 203..212
};

// Note values: 0..119 notes, 254 note cut, 255 key off.
enum : int { ItNotes = 120, ItNoteCutValue = 254, ItKeyOffValue = 255 };
