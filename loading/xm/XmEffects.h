#pragma once
// The XM effect list as the format numbers it (0..F as in MOD, then the
// letters G = 16 ... X = 33), the sub-command of effect E, and the
// volume-column ranges by their high nibble.

enum XmEffect : int {
  XmArpeggio = 0x0,
  XmPortamentoUp = 0x1,
  XmPortamentoDown = 0x2,
  XmTonePortamento = 0x3,
  XmVibrato = 0x4,
  XmTonePortamentoVolumeSlide = 0x5,
  XmVibratoVolumeSlide = 0x6,
  XmTremolo = 0x7,
  XmSetPan = 0x8,
  XmSampleOffset = 0x9,
  XmVolumeSlide = 0xA,
  XmPositionJump = 0xB,
  XmSetVolume = 0xC,
  XmPatternBreak = 0xD,
  XmExtended = 0xE,
  XmSetSpeed = 0xF,            // 1..32 speed, 33 and above tempo
  XmGlobalVolume = 16,         // G
  XmGlobalVolumeSlide = 17,    // H
  XmKeyOff = 20,               // K
  XmEnvelopePosition = 21,     // L
  XmPanSlide = 25,             // P
  XmMultiRetrigger = 27,       // R
  XmTremor = 29,               // T
  XmExtraFinePortamento = 33,  // X
};

// Exy: x selects the command (the MOD list's numbers).
enum XmExtendedEffect : int {
  XmNoteCut = 0xC,
  XmNoteDelay = 0xD,
};

// Volume column: 0x10..0x50 set the volume; above that the high nibble
// names the command and the low nibble is its value.
enum XmVolumeColumn : int {
  XmColumnSlideDown = 0x6,
  XmColumnSlideUp = 0x7,
  XmColumnFineDown = 0x8,
  XmColumnFineUp = 0x9,
  XmColumnVibratoSpeed = 0xA,
  XmColumnVibrato = 0xB,
  XmColumnSetPan = 0xC,
  XmColumnPanLeft = 0xD,
  XmColumnPanRight = 0xE,
  XmColumnTonePortamento = 0xF,
};

// Note byte: 1..96 notes, 97 key off.
enum : int { XmFirstNote = 1, XmLastNote = 96, XmNoteKeyOff = 97 };
