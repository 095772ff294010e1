#pragma once
// The MOD effect list as the format numbers it: the effect nibble of a
// cell, and the sub-command in the high nibble of effect E's parameter.

enum ModEffect : int {
  ModArpeggio = 0x0,
  ModPortamentoUp = 0x1,
  ModPortamentoDown = 0x2,
  ModTonePortamento = 0x3,
  ModVibrato = 0x4,
  ModTonePortamentoVolumeSlide = 0x5,
  ModVibratoVolumeSlide = 0x6,
  ModTremolo = 0x7,
  ModSetPan = 0x8,
  ModSampleOffset = 0x9,
  ModVolumeSlide = 0xA,
  ModPositionJump = 0xB,
  ModSetVolume = 0xC,
  ModPatternBreak = 0xD,
  ModExtended = 0xE,
  ModSetSpeed = 0xF,  // 1..32 speed, 33 and above tempo
};

// Exy: x selects the command, y is its value.
enum ModExtendedEffect : int {
  ModFilter = 0x0,
  ModFinePortamentoUp = 0x1,
  ModFinePortamentoDown = 0x2,
  ModGlissando = 0x3,
  ModVibratoWaveform = 0x4,
  ModSetFineTune = 0x5,
  ModPatternLoop = 0x6,
  ModTremoloWaveform = 0x7,
  ModCoarsePan = 0x8,
  ModRetrigger = 0x9,
  ModFineVolumeUp = 0xA,
  ModFineVolumeDown = 0xB,
  ModNoteCut = 0xC,
  ModNoteDelay = 0xD,
  ModPatternDelay = 0xE,
  ModInvertLoop = 0xF,
};
