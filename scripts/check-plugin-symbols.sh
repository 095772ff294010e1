#!/usr/bin/env bash
# A plug-in library must not need a symbol of the program's classes: the
# program exports none of them (only GetKeyState and GetTickCount, which
# demo plug-ins call), so such a library fails to load (a call on one of
# the final device classes binds directly to the program's function; the
# sanitizer's vptr check asks for the program's type information). Prints
# each such undefined symbol and fails when there is one.
#   scripts/check-plugin-symbols.sh LIBRARY...
set -euo pipefail
classes='CSoundDevice|CLiveDevice|CRecordDevice|CSong|CChannel|CVoice|CSample|CInstrument|CAttachment|CTrackBuilder|CEffectPlugin|CEffectSlot|CEnvelope|CEnvelopeCursor|CWaveTable|CMidiOut|CModuleCache|CLoader|CLoaderList|CPlayer|CPlayerCommandQueue|CDemoManager|CDemoPlugin|CDemoInstance|CDemoList|CDemoBinding'
status=0
for lib in "$@"; do
  if [ ! -f "$lib" ]; then echo "missing: $lib"; status=1; continue; fi
  if found=$(nm -DC --undefined-only "$lib" | grep -E "\b($classes)\b"); then
    echo "$lib needs the program's symbols:"; echo "$found"; status=1
  fi
done
[ $status -eq 0 ] && echo "plug-ins: no symbol of the program's classes needed ($#)"
exit $status
