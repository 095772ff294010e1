#!/usr/bin/env bash
# The layers include one way: base <- engine <- loading <- player. Prints
# every include that reaches up a layer (or into a program's folder) and
# fails when there is one.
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
check include base engine loading player platform tools plugins
[ $status -eq 0 ] && echo "layers: every include points down"
exit $status
