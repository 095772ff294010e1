#!/usr/bin/env bash
# Runs a command in which timidity reads freepats alone. Debian's
# /etc/timidity/timidity.cfg is read before any -c file and, where the
# recommended fluid-soundfont is installed, sources a 140 MB SoundFont: its
# programs would sound where freepats has none, and every start-up would
# load it. As root the file is hidden behind an empty one in a private mount
# namespace for this one command (the namespace ends with it); otherwise the
# command runs as it is.
#   bench/timidity-freepats.sh --check   exit 0 when timidity will read freepats
#                                        alone, else 1 with a note on standard error
#   bench/timidity-freepats.sh CMD...    CMD, with the default file hidden where it can be
#
# The command is run rather than timidity itself so that a CPU meter placed
# in front of timidity counts timidity alone, not the mount.
set -euo pipefail
cfg=/etc/timidity/timidity.cfg

# Whether the default file sets anything up: a source, soundfont, dir or
# bank line that is not a comment.
loads_more() {
  [ -f "$cfg" ] && grep -qE '^[[:space:]]*(source|soundfont|dir|bank|drumset|opt)[[:space:]]' "$cfg"
}
# Whether this process can hide the file (root, mount namespaces allowed).
can_hide() {
  [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null &&
    unshare -m sh -c 'mount --bind /dev/null "$0"' "$cfg" 2>/dev/null
}

if [ "${1:-}" = "--check" ]; then
  if ! loads_more || can_hide; then exit 0; fi
  sources=""
  for f in $(awk '$1 == "source" {print $2}' "$cfg"); do
    [ -e "$f" ] && sources+=" $f" || sources+=" $f (not installed)"
  done
  echo "note: $cfg cannot be hidden (not root, or no mount namespace), so timidity also reads it" \
    "and what it sets up (sources:${sources:- none}): programs freepats lacks may sound and its" \
    "start-up may load a SoundFont, both in timidity's figures" >&2
  exit 1
fi
[ $# -gt 0 ] || { echo "usage: bench/timidity-freepats.sh --check | CMD..." >&2; exit 2; }
if loads_more && can_hide; then
  empty=$(mktemp)
  trap 'rm -f "$empty"' EXIT
  unshare -m sh -c 'mount --bind "$0" /etc/timidity/timidity.cfg && exec "$@"' "$empty" "$@"
else
  exec "$@"
fi
