#pragma once
// The S3M command list as the format numbers it: A = 1 ... Z = 26, and the
// sub-command in the high nibble of command S's parameter.

enum S3mCommand : int {
  S3mSetSpeed = 1,           // A
  S3mPositionJump,           // B
  S3mPatternBreak,           // C
  S3mVolumeSlide,            // D
  S3mPortamentoDown,         // E
  S3mPortamentoUp,           // F
  S3mTonePortamento,         // G
  S3mVibrato,                // H
  S3mTremor,                 // I
  S3mArpeggio,               // J
  S3mVibratoVolumeSlide,     // K
  S3mPortamentoVolumeSlide,  // L
  S3mCommandM,               // M (unused)
  S3mCommandN,               // N (unused)
  S3mSampleOffset,           // O
  S3mCommandP,               // P (unused)
  S3mRetrigger,              // Q
  S3mTremolo,                // R
  S3mSpecial,                // S
  S3mSetTempo,               // T
  S3mFineVibrato,            // U
  S3mGlobalVolume,           // V
  S3mCommandW,               // W (unused)
  S3mSetPan,                 // X
  S3mCommandY,               // Y (unused)
  S3mCommandZ,               // Z (unused)
};

// The note byte's special values.
enum : int { S3mNoteCut = 254, S3mNoNote = 255 };
