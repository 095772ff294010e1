#!/usr/bin/env bash
# Installs the Debian packages that building, testing, fuzzing and the
# benchmarks need, only those that are missing; never asks anything (sudo -n
# fails rather than prompt for a password).
set -euo pipefail
packages=(
  cmake ninja-build g++ g++-multilib                              # build; 32-bit record layout checks
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev  # tests, micro-benchmarks, SPC700 cases
  clang lld libclang-rt-14-dev libfuzzer-14-dev                   # sanitizer builds, scripts/fuzz.sh
  clang-format                                                    # scripts/check-format.sh
  libasound2-dev                                                  # MIDI output (ALSA sequencer)
  libarchive-dev gcab                                             # archives; cab fixtures in the tests
  libsdl2-dev                                                     # window, screens and audio
  sox freepats                                                    # tests: compressed WAVE files, GUS patches
  openmpt123 timidity time stress-ng                              # ./bench.sh (and /usr/bin/time, load)
  libgme-dev                                                      # ./bench.sh: SPC songs against libgme
  xfonts-base xfonts-shinonome xfonts-mplus                     # fonts the asset builder converts
  libpng-dev libx11-dev libxfixes-dev xvfb xauth                  # PNG screenshots; window tests under Xvfb (the pointer)
  xdotool x11-apps x11-utils dbus-daemon libsystemd-dev           # window, tray and hot-key tests (xwd, xprop)
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "deps: not root and no sudo: install ${missing[*]}" >&2; exit 1; }
  sudo=(sudo -n)
fi
# sudo clears the environment: the front end is set on the command itself.
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
"${apt[@]}" update -qq </dev/null
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" </dev/null
