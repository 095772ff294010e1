// Every call of a device operation is checked by the compiler. The calls
// below compile as they stand; each WRONG_CALL_* case adds one call with a
// wrong argument, result or device, which must not compile. Its #line names
// the case, so that the check sees the error on that very call.
#include <cstdint>

#include "CSoundDevice.h"
#include "LoaderInfo.h"
#include "SampleDesc.h"

int32_t Drive(CSoundDevice* device, ILiveDevice* live, IRecordDevice* record) {
  int32_t note = 60;
  SampleDesc desc = {};
  LoaderFileInfo info = {};
  const uint8_t header[LoaderFileHeaderBytes] = {};
  char text[LoaderExtensionsBufferSize];
  device->KeyOn(0, note, -1);
  device->SetEffectParam(0, 1, 2, 3);
  device->AddSample(0, &desc);
  device->SetTitle("title");
  device->CreateSong(1, 1, 8, 2, 3, 0);
  InstrumentRecord* instrument = device->GetInstrument(0);
  SampleRecord* sample = device->GetInstrumentSample(instrument, -1);
  device->GetLoaderExtensions(text, 0);
  device->ProbeFile(header, &info);
  device->SetAmplify(1.5);
  live->SetSpeed(300);
  ChannelRecord* channel = live->SetChannelStream(0, intptr_t(-1));
  VoiceRecord* voice = live->SetVoicePan(0, 0, -20);
  record->Wait(1, 48);
  record->FinishTrack(1);
#if defined(WRONG_CALL_POINTER_FOR_INT)
#line 1 "pointer_for_int"
  device->KeyOn(0, &note, -1);
#elif defined(WRONG_CALL_MISSING_ARGUMENT)
#line 1 "missing_argument"
  device->KeyOn(0, note);
#elif defined(WRONG_CALL_INT_FOR_POINTER)
#line 1 "int_for_pointer"
  device->GetInstrumentSample(0x1000, -1);
#elif defined(WRONG_CALL_TEXT_FOR_INT)
#line 1 "text_for_int"
  device->LoadSample("kick.wav", 1);
#elif defined(WRONG_CALL_WRONG_RESULT)
#line 1 "wrong_result"
  voice = live->SetChannelWait(0, 10);
#elif defined(WRONG_CALL_LIVE_OPERATION_ON_RECORD_DEVICE)
#line 1 "live_operation_on_record_device"
  record->SetSpeed(300);
#endif
  return sample != nullptr && channel != nullptr && voice != nullptr;
}
