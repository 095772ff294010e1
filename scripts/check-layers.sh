#!/usr/bin/env bash
# The layers include one way: base <- engine <- loading <- player. Prints
# every include that reaches up a layer (or into a program's folder) and
# fails when there is one.
#
# include/ is the plug-ins' contract: the records they read and the
# operation tables they call, nothing else. The engine's classes are built
# on those records beside their code (engine/song/Song.h,
# engine/sequencer/Voice.h, ...); they are the program's own, so include/
# and plugins/ never include engine/.
#
# A plug-in includes include/, its own folder and what the helper libraries
# it links provide (read from its CMakeLists.txt): nothing of the engine,
# loading, player or tools, and of base/ and platform/ only the files a
# linked helper compiles (the header-only helpers base/BusyHold.h,
# base/SpinWait.h, base/TextCopy.h and base/ByteView.h have no code to link).
#
# Inside the engine the stages follow a song: song -> sequencer -> mix. A
# stage includes only itself and the stages after it, with two hooks back
# that the engine's classes make visible: the sequencer (channels, voices,
# envelopes, instruments, samples) includes of the song only its class
# (engine/song/Song.h), through which channels, voices and instruments look
# up the song's samples, instruments, voices, attachments and effect
# plug-ins and set its tempo; the mix (kernels, wave mixer, attachments)
# includes of the others only the voice's class
# (engine/sequencer/Voice.h), whose step rule the built-in renderers apply
# at a pitch message. Two rooms stand beside the stages: the devices (the
# sound devices a loader calls into the song, the MIDI out the voices play
# through) may include every stage and are included by the song and the
# sequencer, never by the mix; the effects (host, slots, libraries) include
# only the mix and are included by the song and the sequencer, which bind
# and run the effect slots. The two rooms include nothing of each other.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
check() {  # folder, then the folders it must not include
  local dir=$1; shift
  for up in "$@"; do
    if grep -rn --include='*.cpp' --include='*.h' "#include \"$up/" "$dir"; then status=1; fi
  done
}
# only folder allowed-path... : every include of folder/ that names a project
# folder must begin with one of the allowed paths.
only() {
  local dir=$1; shift
  local line path ok allowed
  while IFS= read -r line; do
    path=${line#*#include \"}
    path=${path%%\"*}
    ok=0
    for allowed in "$@"; do
      case $path in "$allowed"*) ok=1 ;; esac
    done
    if [ $ok -eq 0 ]; then echo "$line"; status=1; fi
  done < <(grep -rn --include='*.cpp' --include='*.h' -E '#include "[a-z]+/' "$dir" || true)
}

check base engine loading player platform tools plugins
check platform engine loading player tools plugins
check engine loading player tools plugins
check loading player tools plugins
check player tools plugins
check include base engine loading player platform tools plugins

# The player's folders, a floor at a time from the ground up: a folder
# includes only folders on the floors below its own. The player is met
# through its faces (player/faces/), beneath everything that meets it: the
# demo manager stands beside the player (player/audio/), not above it.
player_floors=("archive playlist resources screen" "faces graphics" "commandqueue fonts keys" "audio demo" "app")
for dir in player/*/; do
  name=$(basename "$dir")
  case " ${player_floors[*]} " in
    *" $name "*) ;;
    *) echo "player/$name stands on no floor of scripts/check-layers.sh"; status=1 ;;
  esac
done
for ((floor = 0; floor < ${#player_floors[@]}; floor++)); do
  upper=""
  for ((above = floor; above < ${#player_floors[@]}; above++)); do upper="$upper ${player_floors[above]}"; done
  for name in ${player_floors[floor]}; do
    for up in $upper; do [ "$up" = "$name" ] || check "player/$name" "player/$up"; done
  done
done

# The stages and rooms of the engine.
only engine/mix engine/mix/ platform/ base/ engine/sequencer/Voice.h
only engine/sequencer engine/sequencer/ engine/devices/ engine/effects/ engine/mix/ platform/ base/ engine/song/Song.h
check engine/devices engine/effects
check engine/effects engine/song engine/sequencer engine/devices

# The plug-ins: what each helper library a plug-in may link provides.
helper_paths() {
  case $1 in
    demos_common) echo "plugins/demos/common/ base/TextHelpers.h" ;;
    demos_texture) echo "plugins/demos/texture/" ;;
    loaders_common) echo "plugins/loaders/common/ base/TextHelpers.h base/TextLines.h base/BoundedFile.h base/LastError.h base/FileBytes.h base/Folders.h" ;;
    apudeck_file) echo "base/BoundedFile.h base/LastError.h" ;;
    tolv_driverlink) echo "platform/driver/" ;;
  esac
}
helpers="demos_common demos_texture loaders_common apudeck_file tolv_driverlink"
while IFS= read -r list; do
  dir=$(dirname "$list")
  # The header-only helpers of base/ need no library.
  allowed="$dir/ base/BusyHold.h base/SpinWait.h base/TextCopy.h base/ByteView.h"
  for lib in $(grep -owE "${helpers// /|}" "$list" | sort -u); do allowed="$allowed $(helper_paths "$lib")"; done
  # shellcheck disable=SC2086
  only "$dir" $allowed
done < <(find plugins -name CMakeLists.txt | sort)
check plugins engine loading player tools

[ $status -eq 0 ] && echo "layers: every include points down, the engine's stages one way, plug-ins on include/"
exit $status
