#!/usr/bin/env bash
# The layers include one way: base <- engine <- loading <- player. Prints
# every include that reaches up a layer (or into a program's folder) and
# fails when there is one.
#
# Inside the engine the stages follow a song: song -> sequencer -> mix. A
# stage includes only itself and the stages after it: the mix (kernels, wave
# mixer, attachments, module cache) nothing of the others, the sequencer
# (channels, voices, envelopes, instruments, samples) nothing of the song.
# Two rooms stand beside the stages: the devices (the sound devices a loader
# calls into the song, the MIDI out the voices play through) may include
# every stage and are included by the song and the sequencer, never by the
# mix; the effects (host, slots, libraries) include only the mix and no stage
# includes them (the song reaches its effects through the records in
# include/). The two rooms include nothing of each other.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
check() {  # folder, then the folders it must not include
  local dir=$1; shift
  for up in "$@"; do
    if grep -rn --include='*.cpp' --include='*.h' "#include \"$up/" "$dir"; then status=1; fi
  done
}
check base engine loading player platform tools plugins
check platform engine loading player tools plugins
check engine loading player tools plugins
check loading player tools plugins
check player tools plugins
check engine/mix engine/song engine/sequencer engine/devices engine/effects
check engine/sequencer engine/song engine/effects
check engine/song engine/effects
check engine/devices engine/effects
check engine/effects engine/song engine/sequencer engine/devices
check include base engine loading player platform tools plugins
[ $status -eq 0 ] && echo "layers: every include points down, and the engine's stages one way"
exit $status
