#!/usr/bin/env bash
# A plug-in library must not need a symbol of the program's classes: the
# program exports none of them (only GetKeyState and GetTickCount, which
# demo plug-ins call), so such a library fails to load (a call on one of
# the final device classes binds directly to the program's function; the
# sanitizer's vptr check asks for the program's type information). Prints
# each such undefined symbol and fails when there is one.
#   scripts/check-plugin-symbols.sh LIBRARY...
#
# With --demo, each library is a demo plug-in and is held to its whole
# contract: it exports GetInfo and nothing else, and needs nothing but the
# C and C++ runtime (versioned glibc, libstdc++ and libgcc symbols, the
# dynamic loader's such as __tls_get_addr for thread-local storage, the
# sanitizers' entry points in those builds) and the two functions every
# host program exports, GetKeyState and GetTickCount.
#   scripts/check-plugin-symbols.sh --demo LIBRARY...
set -euo pipefail
if [ "${1:-}" = "--demo" ]; then
  shift
  status=0
  weak='^(__gmon_start__|_ITM_deregisterTMCloneTable|_ITM_registerTMCloneTable)$'
  for lib in "$@"; do
    if [ ! -f "$lib" ]; then echo "missing: $lib"; status=1; continue; fi
    exports=$(nm -D --defined-only "$lib" | awk '{print $3}' | grep -vxE 'GetInfo|_init|_fini' || true)
    if [ -n "$exports" ]; then echo "$lib exports more than GetInfo:"; echo "$exports"; status=1; fi
    if ! nm -D --defined-only "$lib" | awk '{print $3}' | grep -qx GetInfo; then
      echo "$lib does not export GetInfo"; status=1
    fi
    # The runtime is what the libraries it needs from the system define
    # (the C and C++ libraries, libm, libgcc, the sanitizers' runtimes) and
    # the dynamic loader, which ldd lists by its path alone. A sanitizer
    # runtime defines the loader's __tls_get_addr too, so only the
    # optimised build shows that it must come from the loader.
    runtime=$(ldd "$lib" | awk '/=>/ && $3 ~ /^\// {print $3; next} $1 ~ /^\// {print $1}' |
      grep -E '/(lib(c|m|stdc\+\+|gcc_s|asan|ubsan|tsan|dl|pthread)|ld-linux[^/]*)\.so' |
      xargs -r nm -D --defined-only 2>/dev/null | awk '{print $3}' | sed 's/@.*//' | sort -u)
    needs=$(nm -D --undefined-only "$lib" | awk '{print $NF}' | sed 's/@.*//' | grep -vE "$weak" |
      grep -vxE 'GetKeyState|GetTickCount' | sort -u | comm -23 - <(echo "$runtime") || true)
    if [ -n "$needs" ]; then echo "$lib needs symbols beyond the runtime and the host's exports:"; echo "$needs"; status=1; fi
  done
  [ $status -eq 0 ] && echo "demo plug-ins: GetInfo only, runtime and host exports only ($#)"
  exit $status
fi
classes='CSoundDevice|CLiveDevice|CRecordDevice|CSong|CTrack|CChannel|CVoice|CSample|CInstrument|CAttachment|CTrackBuilder|CEffectPlugin|CEffectSlot|CEnvelope|CEnvelopeCursor|CWaveTable|CMidiOut|CModuleCache|CLoader|CLoaderList|CPlayer|CPlayerCommandQueue|CDemoManager|CDemoPlugin|CDemoInstance|CDemoList|CDemoBinding'
status=0
for lib in "$@"; do
  if [ ! -f "$lib" ]; then echo "missing: $lib"; status=1; continue; fi
  if found=$(nm -DC --undefined-only "$lib" | grep -E "\b($classes)\b"); then
    echo "$lib needs the program's symbols:"; echo "$found"; status=1
  fi
done
[ $status -eq 0 ] && echo "plug-ins: no symbol of the program's classes needed ($#)"
exit $status
